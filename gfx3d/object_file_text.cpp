/*
 * Reads the text object format from an ObjectFileBytes stream into a DddTextModel, then turns that
 * model into a MeshObject. ReadDddTextFile empties the model and opens the file. ReadModel then
 * reads the header, texture-coordinate pairs, groups and frames in that order, charging each count
 * to the LoadAllowance before reserving exactly that many entries. Every number comes through
 * ReadToken and ReadNumberToken, which skip separators and "#" comments and give 0 once the file
 * has ended. ConvertDddTextModel is a separate step on a read model: it expands every group into a
 * fan in every frame and packs the result.
 */
#include "gfx3d/object_file_text.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/convert.h"
#include "core/string_operators.h"

namespace corvane {

namespace {

// '#' counts as a separator, so "12#note" yields the token "12" and then skips the comment.
bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#'; }

// Up to and including the next line feed, when it lies within reach; else the reach.
void SkipComment(ObjectFileBytes& in) {
    for (std::uint32_t i = 0; i < kCommentReach; ++i) {
        const int c = in.Next();
        if (c < 0 || c == '\n') return;
    }
}

float ToFloat(double d) {
    // Past the float range the conversion is undefined in C++: those become infinite.
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

std::int32_t ReadCount(DddTextModel& model, ObjectFileBytes& in) {
    // Goes through float first, so a count keeps only float precision before TruncToInt32 turns it
    // into an integer.
    return TruncToInt32(static_cast<double>(ReadNumberToken(model.token, in)));
}

// Once the file has ended every number reads as 0: the rest of a list of `count`
// items is zeros.
template <typename T>
void ZeroTheRest(GrowArray<T>& list, std::int32_t count) {
    // The count is raised to `count`, which also ends the caller's while loop. For example, with t
    // = 5 and the file ending after pair 2, pairs 3 to 5 become zeros.
    for (; list.count < count; ++list.count) list.data[list.count] = T();
}

// What a converted model holds per frame, for `corners` stored vertices a frame
// (group starts and corners): the model's own frame, the mesh frame, and per stored
// vertex its build record and what it packs and compiles to.
constexpr std::uint64_t kChargePerFrame = sizeof(GrowArray<DddTextVertex>) + sizeof(MeshFrame);
constexpr std::uint64_t kChargePerCorner = sizeof(RenderVertex) + kChargePerStoredVertex;

TextRead ReadModel(DddTextModel& model, ObjectFileBytes& in, LoadAllowance& allowance) {
    char* token = model.token;
    const std::int32_t length = ReadToken(token, in);
    // The tag must match exactly: "DDDAX" (length 5) and "ddda" are both refused.
    if (length != 4 || std::memcmp(token, "DDDA", 4) != 0) return TextRead::Refused;
    const float version = ReadNumberToken(token, in);
    // A missing version reads as 0 and is accepted. A version of 1.05 passes but has no normals,
    // so its normals are zeros.
    if (version > 1.1f) return TextRead::Refused;
    const bool hasNormals = version >= 1.1f;

    const std::int32_t t = ReadCount(model, in);
    // The allowance is charged before the reservation, so a refused count reserves nothing.
    if (!allowance.Take(t, sizeof(DddTexCoord))) return TextRead::TooLarge;
    if (t > 0 && !model.texCoords.TryReserveExact(t)) return TextRead::OutOfMemory;
    while (model.texCoords.count < t) {
        DddTexCoord& c = model.texCoords.data[model.texCoords.count++];
        c.u = ReadNumberToken(token, in);
        c.v = ReadNumberToken(token, in);
        // The pair just read already holds zeros if its tokens were missing. This only fills the
        // pairs that were never reached.
        if (in.Remaining() == 0) ZeroTheRest(model.texCoords, t);
    }

    const std::int32_t g = ReadCount(model, in);
    // A group and, in the mesh, its colour-table entry.
    if (!allowance.Take(g, sizeof(DddTextGroup) + 4)) return TextRead::TooLarge;
    if (g > 0 && !model.groups.TryReserveExact(g)) return TextRead::OutOfMemory;
    // int64 because g groups of up to INT32_MAX corners each can overflow 32 bits.
    std::int64_t corners = 0;  // per frame: a start and the corners of every group
    for (std::int32_t i = 0; i < g; ++i) {
        // Filled in place: a group holds two arrays that a copy would duplicate.
        DddTextGroup& group = model.groups[model.groups.count++];
        // Colour parts are kept as read. The converter later keeps only their low 8 bits.
        group.red = ReadCount(model, in);
        group.green = ReadCount(model, in);
        group.blue = ReadCount(model, in);
        const std::int32_t n = ReadCount(model, in);
        if (!allowance.Take(n, 2 * sizeof(std::int32_t))) return TextRead::TooLarge;
        if (n > 0 && (!group.vertexIndices.TryReserveExact(n) || !group.texCoordIndices.TryReserveExact(n)))
            return TextRead::OutOfMemory;
        while (group.vertexIndices.count < n) {
            group.vertexIndices.data[group.vertexIndices.count++] = ReadCount(model, in);
            group.texCoordIndices.data[group.texCoordIndices.count++] = ReadCount(model, in);
            if (in.Remaining() == 0) {
                ZeroTheRest(group.vertexIndices, n);
                ZeroTheRest(group.texCoordIndices, n);
            }
        }
        // Example: groups with 3 and 4 corners give (1+3)+(1+4) = 9 stored vertices per frame. A
        // negative n counts only its start.
        corners += 1 + (n > 0 ? n : 0);
    }

    const std::int32_t f = ReadCount(model, in);
    if (f > 0) {
        // Every frame repeats every group: the product is what the mesh will hold.
        if (!allowance.Take(f, kChargePerFrame) ||
            !allowance.Take(f, static_cast<std::uint64_t>(corners) * kChargePerCorner) ||
            !allowance.Take(corners, kChargePerDrawnVertex + 2 * sizeof(float)) ||
            !allowance.Take(1, kChargeDrawBuffer))
            return TextRead::TooLarge;
        // Reserved only when f > 0. With f <= 0 the loop below does not run.
        if (!model.frames.TryReserveExact(f)) return TextRead::OutOfMemory;
    }
    for (std::int32_t i = 0; i < f; ++i) {
        GrowArray<DddTextVertex>& frame = model.frames[model.frames.count++];
        const std::int32_t v = ReadCount(model, in);
        if (!allowance.Take(v, sizeof(DddTextVertex))) return TextRead::TooLarge;
        if (v > 0 && !frame.TryReserveExact(v)) return TextRead::OutOfMemory;
        while (frame.count < v) {
            DddTextVertex& vertex = frame.data[frame.count++];
            vertex.x = ReadNumberToken(token, in);
            vertex.y = ReadNumberToken(token, in);
            vertex.z = ReadNumberToken(token, in);
            if (hasNormals) {
                vertex.nx = ReadNumberToken(token, in);
                vertex.ny = ReadNumberToken(token, in);
                vertex.nz = ReadNumberToken(token, in);
            } else {
                vertex.nx = vertex.ny = vertex.nz = 0;
            }
            // The frame is padded with zero vertices just as the lists above are.
            if (in.Remaining() == 0) ZeroTheRest(frame, v);
        }
    }
    return TextRead::Read;
}

}  // namespace

std::int32_t ReadToken(char* buffer, ObjectFileBytes& in) {
    std::int32_t length = 0;
    bool started = false;
    for (;;) {
        const int c = in.Next();
        if (c < 0) break;
        if (IsSeparator(c)) {
            if (c == '#') SkipComment(in);
            // Separators before a token are skipped; the first one after it ends the token.
            if (started) break;
            continue;
        }
        started = true;
        // Bytes past 1023 are dropped but still consumed, so the whole over-long token is skipped
        // and the next read starts after it.
        if (length < static_cast<std::int32_t>(kTokenBufferSize) - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    // An empty token cannot happen once started, so -1 means only that no token began before the
    // end.
    return started ? length : -1;
}

float ReadNumberToken(char* buffer, ObjectFileBytes& in) {
    if (ReadToken(buffer, in) < 0) return 0.0f;
    return ToFloat(StringToNumber(buffer));
}

bool ReadDddTextFile(DddTextModel& model, const char* fileName) {
    LoadAllowance allowance;
    // A fresh allowance holds kMaxLoadedObjectBytes, so this overload has the same size limit as
    // one object.
    return ReadDddTextFile(model, fileName, allowance) == TextRead::Read;
}

TextRead ReadDddTextFile(DddTextModel& model, const char* fileName, LoadAllowance& allowance) {
    model.groups.Clear();
    model.texCoords.Clear();
    model.frames.Clear();
    FileRecord file;
    if (fileName == nullptr || !file.OpenForReading(fileName)) return TextRead::Refused;
    TextRead result;
    {
        // The reader is scoped so that it is destroyed, handing its buffer back to the thread's
        // kept buffer, before the file it refers to is closed.
        ObjectFileBytes in(file);
        result = ReadModel(model, in, allowance);
    }
    file.Close();
    return result;
}

bool ConvertDddTextModel(const DddTextModel& model, MeshObject& mesh) {
    mesh.Clear(true);
    RenderVertex start;
    start.colour = GroupFan;
    start.red = start.green = start.blue = 1.0f;
    std::int32_t corners = 0;  // per frame, as the reader charged them
    // This repeats the reader's count, so each frame's lists get exactly the room that was
    // charged.
    for (std::int32_t g = 0; g < model.groups.count; ++g) corners += 1 + model.groups[g].vertexIndices.count;
    const std::int32_t frameCount = model.frames.count;
    if (frameCount > 0 && !mesh.frames.TryReserveExact(frameCount)) return false;
    for (std::int32_t f = 0; f < frameCount; ++f) {
        const GrowArray<DddTextVertex>& vertices = model.frames[f];
        // Built in place: a frame's build list is never copied. Both lists get exactly
        // their room (packing appends one past the count).
        MeshFrame& frame = mesh.frames[mesh.frames.count++];
        GrowArray<RenderVertex>& build = frame.build;
        // On failure the whole mesh is cleared, including frames already built, so a partial mesh
        // is never returned.
        if (corners > 0 && (!build.TryReserveExact(corners) || !frame.packed.TryReserveExact(corners + 1))) {
            mesh.Clear(true);
            return false;
        }
        for (std::int32_t g = 0; g < model.groups.count; ++g) {
            const DddTextGroup& group = model.groups[g];
            // Each group opens with a white GroupFan record that starts its fan.
            build.data[build.count++] = start;
            // Each part keeps its low 8 bits: red 255, green 128, blue 0 gives 0x0080FF, and red
            // 300 becomes 44.
            const std::uint32_t colour = (static_cast<std::uint32_t>(group.red) & 255u) |
                                         (static_cast<std::uint32_t>(group.green) & 255u) << 8 |
                                         (static_cast<std::uint32_t>(group.blue) & 255u) << 16;
            for (std::int32_t k = 0; k < group.vertexIndices.count; ++k) {
                RenderVertex& r = build.data[build.count++];
                // Reset first, so an index outside the model leaves zero position, normal and
                // texture coordinates.
                r = RenderVertex();
                const std::int32_t vi = group.vertexIndices[k];
                // Indices are checked against this frame's vertex count, so frames of different
                // lengths are all safe to index.
                if (vi >= 0 && vi < vertices.count) {
                    const DddTextVertex& p = vertices[vi];
                    r.position[0] = p.x;
                    r.position[1] = p.y;
                    r.position[2] = p.z;
                    r.normal[0] = p.nx;
                    r.normal[1] = p.ny;
                    r.normal[2] = p.nz;
                }
                const std::int32_t ti = group.texCoordIndices[k];
                if (ti >= 0 && ti < model.texCoords.count) {
                    r.u = model.texCoords[ti].u;
                    r.v = model.texCoords[ti].v;
                }
                r.colour = colour;
                SetVertexColour(r, colour);
            }
        }
    }
    mesh.PackBuildVertices();
    return true;
}

}  // namespace corvane

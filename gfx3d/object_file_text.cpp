#include "gfx3d/object_file_text.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/convert.h"
#include "core/string_operators.h"

namespace corvane {

namespace {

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
    return TruncToInt32(static_cast<double>(ReadNumberToken(model.token, in)));
}

// `count` items of `tokensPerItem` tokens need at least two bytes a token (itself
// and a separator), the last token's separator excepted.
bool FileCanHold(const ObjectFileBytes& in, std::int32_t count, std::int64_t tokensPerItem) {
    if (count <= 0) return true;
    return static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(tokensPerItem) * 2 - 1 <=
           in.Remaining();
}

bool ReadModel(DddTextModel& model, ObjectFileBytes& in) {
    char* token = model.token;
    const std::int32_t length = ReadToken(token, in);
    if (length != 4 || std::memcmp(token, "DDDA", 4) != 0) return false;
    const float version = ReadNumberToken(token, in);
    if (version > 1.1f) return false;
    const bool hasNormals = version >= 1.1f;

    const std::int32_t t = ReadCount(model, in);
    if (!FileCanHold(in, t, 2) || !model.texCoords.TryReserve(t)) return false;
    for (std::int32_t i = 0; i < t; ++i) {
        DddTexCoord c;
        c.u = ReadNumberToken(token, in);
        c.v = ReadNumberToken(token, in);
        model.texCoords.Append(c);
    }

    const std::int32_t g = ReadCount(model, in);
    if (!FileCanHold(in, g, 4) || !model.groups.TryReserve(g)) return false;
    std::int64_t meshVertices = 0;  // per frame: a start and the corners of every group
    for (std::int32_t i = 0; i < g; ++i) {
        // Filled in place: a group holds two arrays that a copy would duplicate.
        DddTextGroup& group = model.groups[model.groups.count++];
        group.red = ReadCount(model, in);
        group.green = ReadCount(model, in);
        group.blue = ReadCount(model, in);
        const std::int32_t n = ReadCount(model, in);
        if (!FileCanHold(in, n, 2) || !group.vertexIndices.TryReserve(n) || !group.texCoordIndices.TryReserve(n))
            return false;
        for (std::int32_t k = 0; k < n; ++k) {
            group.vertexIndices.Append(ReadCount(model, in));
            group.texCoordIndices.Append(ReadCount(model, in));
        }
        meshVertices += 1 + (n > 0 ? n : 0);
    }

    const std::int32_t f = ReadCount(model, in);
    if (!FileCanHold(in, f, 1) || !model.frames.TryReserve(f)) return false;
    if (f > 0 && (meshVertices > kMaxTextMeshVertices || meshVertices * f > kMaxTextMeshVertices)) return false;
    const std::int64_t perVertex = hasNormals ? 6 : 3;
    for (std::int32_t i = 0; i < f; ++i) {
        GrowArray<DddTextVertex>& frame = model.frames[model.frames.count++];
        const std::int32_t v = ReadCount(model, in);
        if (!FileCanHold(in, v, perVertex) || !frame.TryReserve(v)) return false;
        for (std::int32_t k = 0; k < v; ++k) {
            DddTextVertex vertex;
            vertex.x = ReadNumberToken(token, in);
            vertex.y = ReadNumberToken(token, in);
            vertex.z = ReadNumberToken(token, in);
            if (hasNormals) {
                vertex.nx = ReadNumberToken(token, in);
                vertex.ny = ReadNumberToken(token, in);
                vertex.nz = ReadNumberToken(token, in);
            }
            frame.Append(vertex);
        }
    }
    return true;
}

}  // namespace

std::int32_t ReadToken(char* buffer, ObjectFileBytes& in) {
    std::memset(buffer, 0, kTokenBufferSize);
    std::int32_t length = 0;
    bool started = false;
    for (;;) {
        const int c = in.Next();
        if (c < 0) break;
        if (IsSeparator(c)) {
            if (c == '#') SkipComment(in);
            if (started) break;
            continue;
        }
        started = true;
        if (length < static_cast<std::int32_t>(kTokenBufferSize) - 1) buffer[length++] = static_cast<char>(c);
    }
    return started ? length : -1;
}

float ReadNumberToken(char* buffer, ObjectFileBytes& in) {
    if (ReadToken(buffer, in) < 0) return 0.0f;
    return ToFloat(StringToNumber(buffer));
}

bool ReadDddTextFile(DddTextModel& model, const char* fileName) {
    model.groups.Clear();
    model.texCoords.Clear();
    model.frames.Clear();
    FileRecord file;
    if (fileName == nullptr || !file.OpenForReading(fileName)) return false;
    bool ok = false;
    {
        ObjectFileBytes in(file);
        ok = ReadModel(model, in);
    }
    file.Close();
    return ok;
}

void ConvertDddTextModel(const DddTextModel& model, MeshObject& mesh) {
    mesh.Clear(true);
    RenderVertex start;
    start.colour = GroupFan;
    start.red = start.green = start.blue = 1.0f;
    const std::int32_t frameCount = model.frames.count;
    if (frameCount > 0) mesh.frames.Reserve(frameCount);
    for (std::int32_t f = 0; f < frameCount; ++f) {
        const GrowArray<DddTextVertex>& vertices = model.frames[f];
        // Built in place: a frame's build list is never copied.
        GrowArray<RenderVertex>& build = mesh.frames[mesh.frames.count++].build;
        for (std::int32_t g = 0; g < model.groups.count; ++g) {
            const DddTextGroup& group = model.groups[g];
            build.Append(start);
            const std::uint32_t colour = (static_cast<std::uint32_t>(group.red) & 255u) |
                                         (static_cast<std::uint32_t>(group.green) & 255u) << 8 |
                                         (static_cast<std::uint32_t>(group.blue) & 255u) << 16;
            for (std::int32_t k = 0; k < group.vertexIndices.count; ++k) {
                RenderVertex r;
                const std::int32_t vi = group.vertexIndices[k];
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
                build.Append(r);
            }
        }
    }
    mesh.PackBuildVertices();
}

}  // namespace corvane

#include "gfx3d/object_file_binary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/runtime_error.h"
#include "files/file_record.h"
#include "files/text_file_io.h"
#include "gfx3d/object_file_bytes.h"
#include "gfx3d/object_file_text.h"

namespace corvane {

namespace {

bool NameFits(const char* fileName) {
    return fileName != nullptr && *fileName != '\0' && std::strlen(fileName) < kObjectFileNameSize;
}

void PutU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.append(b, 4);
}

void PutF32(std::string& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

void PutF64(std::string& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutU32(out, static_cast<std::uint32_t>(bits));
    PutU32(out, static_cast<std::uint32_t>(bits >> 32));
}

// The bytes of a field that the file still holds replace its leading bytes: a field
// cut short by the end of the file keeps the rest of the value it held before, and a
// field past the end keeps that value whole.
std::uint32_t ReadField(ObjectFileBytes& in, std::uint32_t last) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8),
                         static_cast<std::uint8_t>(last >> 16), static_cast<std::uint8_t>(last >> 24)};
    in.Take(b, 4);
    return LoadU32(b);
}

float AsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::int32_t AsInt(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// Records of `size` bytes are unpacked from memory this many at a time.
constexpr std::int64_t kRecordsPerView = 1 << 16;

enum class Failure { None, Read, Memory, Version, TooLarge };

// A reload keeps a table's block for the new object when it holds the new count and
// at most this many times it. Blocks from 4 MB on are mapped on their own and given
// back whole, so a block freed and made again at every reload faults every page in
// afresh; kept, it costs nothing. Four times leaves room for reloading objects of
// different sizes into one mesh without churning, and still gives back the storage
// of a huge object once a small one takes its place: a table never holds more than
// four times what its object uses.
constexpr std::int64_t kReloadKeptRoomAtMost = 4;

// Empties a table kept from the object read before for `need` elements of the next:
// a block that fits stays; one far too large is given back, and so is one too small,
// before the read reserves exactly `need`, so that the old block and the new one are
// never held together.
template <typename T>
void FitReloadedTable(GrowArray<T>& table, std::int64_t need) {
    table.count = 0;
    if (table.capacity < need || table.allocated > kReloadKeptRoomAtMost * need) table.Clear();
}

// Calls unpack(record bytes, index) for `count` whole records that the file holds.
template <typename Unpack>
Failure ForEachRecord(ObjectFileBytes& in, std::int64_t count, std::uint32_t size, Unpack unpack) {
    for (std::int64_t i = 0; i < count;) {
        const std::int64_t n = std::min(count - i, kRecordsPerView);
        const std::uint8_t* p = in.View(static_cast<std::uint32_t>(n * size));
        if (p == nullptr) return in.OutOfMemory() ? Failure::Memory : Failure::Read;
        for (std::int64_t k = 0; k < n; ++k, p += size) unpack(p, static_cast<std::int32_t>(i + k));
        i += n;
    }
    return Failure::None;
}

Failure ReadColours(MeshObject& mesh, ObjectFileBytes& in, std::int32_t c) {
    if (c <= 0) return Failure::None;
    if (!mesh.colours.TryReserveExact(c)) return Failure::Memory;
    std::uint32_t* out = mesh.colours.data;
    const std::int64_t whole = std::min<std::int64_t>(c, static_cast<std::int64_t>(in.Remaining() / 4));
    const Failure f = ForEachRecord(in, whole, 4, [out](const std::uint8_t* p, std::int32_t i) { out[i] = LoadU32(p); });
    if (f != Failure::None) return f;
    // What the file does not hold keeps the entry last read: one entry may be cut
    // short, the rest repeat it.
    std::uint32_t last = whole > 0 ? out[whole - 1] : 0;
    if (whole < c) last = out[whole] = ReadField(in, last);
    if (whole + 1 < c) std::fill(out + whole + 1, out + c, last);
    mesh.colours.count = c;
    return Failure::None;
}

Failure ReadTexturePairs(MeshObject& mesh, ObjectFileBytes& in, std::int32_t t) {
    if (t <= 0) return Failure::None;
    if (!mesh.u.TryReserveExact(t) || !mesh.v.TryReserveExact(t)) return Failure::Memory;
    float* u = mesh.u.data;
    float* v = mesh.v.data;
    const std::int64_t whole = std::min<std::int64_t>(t, static_cast<std::int64_t>(in.Remaining() / 8));
    const Failure f = ForEachRecord(in, whole, 8, [u, v](const std::uint8_t* p, std::int32_t i) {
        u[i] = AsFloat(LoadU32(p));
        v[i] = AsFloat(LoadU32(p + 4));
    });
    if (f != Failure::None) return f;
    std::uint32_t lastU = 0, lastV = 0;
    if (whole > 0) {
        std::memcpy(&lastU, &u[whole - 1], 4);
        std::memcpy(&lastV, &v[whole - 1], 4);
    }
    if (whole < t) {
        // One pair may be cut short, the rest repeat the values last read.
        lastU = ReadField(in, lastU);
        lastV = ReadField(in, lastV);
        std::fill(u + whole, u + t, AsFloat(lastU));
        std::fill(v + whole, v + t, AsFloat(lastV));
    }
    mesh.u.count = t;
    mesh.v.count = t;
    return Failure::None;
}

// The fields of a frame record before its vertices, as far as the file holds them;
// what it does not hold keeps the value of the frame before.
struct FrameHead {
    std::uint32_t vertices = 0;
    std::uint32_t offset[3] = {};
    std::uint32_t scale[3] = {};
};

void ReadFrameHead(ObjectFileBytes& in, FrameHead& head) {
    if (in.Remaining() == 0) return;
    if (const std::uint8_t* p = in.Remaining() >= kDddFrameHeaderSize ? in.View(kDddFrameHeaderSize) : nullptr) {
        head.vertices = LoadU32(p);
        for (int k = 0; k < 3; ++k) head.offset[k] = LoadU32(p + 4 + 4 * k);
        for (int k = 0; k < 3; ++k) head.scale[k] = LoadU32(p + 16 + 4 * k);
        return;
    }
    head.vertices = ReadField(in, head.vertices);
    for (std::uint32_t& o : head.offset) o = ReadField(in, o);
    for (std::uint32_t& s : head.scale) s = ReadField(in, s);
}

Failure ReadFrames(MeshObject& mesh, ObjectFileBytes& in, std::int32_t f, bool keepBuildLists,
                   LoadAllowance& allowance) {
    if (!allowance.Take(f, sizeof(MeshFrame))) return Failure::TooLarge;
    FitReloadedTable(mesh.frames, f);
    // Frames kept past the new object's count give their lists back.
    for (std::int32_t i = f; i < mesh.frames.capacity; ++i) {
        mesh.frames[i].packed.Clear();
        mesh.frames[i].build.Clear();
        mesh.frames[i].triangles.Clear();
    }
    if (f == 0) return Failure::None;
    if (!mesh.frames.TryReserveExact(f)) return Failure::Memory;
    const std::uint64_t perVertex = kChargePerStoredVertex + (keepBuildLists ? sizeof(RenderVertex) : 0);
    FrameHead head;
    for (std::int32_t i = 0; i < f; ++i) {
        // Filled in place, so that a failure later still frees it with the mesh. A frame
        // kept from the object read before reads as a new one would.
        MeshFrame& frame = mesh.frames[mesh.frames.count++];
        ReadFrameHead(in, head);
        for (int k = 0; k < 3; ++k) {
            frame.offset[k] = AsFloat(head.offset[k]);
            frame.scale[k] = AsFloat(head.scale[k]);
            frame.centre[k] = 0;
        }
        frame.radius = 0;
        const std::int32_t v = AsInt(head.vertices);
        if (v < 0) return Failure::Read;
        FitReloadedTable(frame.packed, v);
        FitReloadedTable(frame.build, keepBuildLists ? v : 0);
        FitReloadedTable(frame.triangles, 0);
        if (v == 0) continue;
        if (!allowance.Take(v, perVertex)) return Failure::TooLarge;
        if (i == 0 && (!allowance.Take(v, kChargePerDrawnVertex) || !allowance.Take(1, kChargeDrawBuffer)))
            return Failure::TooLarge;
        // Vertex records must be there in full.
        if (in.Remaining() < static_cast<std::uint64_t>(v) * kDddVertexSize) return Failure::Read;
        if (!frame.packed.TryReserveExact(v)) return Failure::Memory;
        PackedVertex* packed = frame.packed.data;
        const Failure read = ForEachRecord(in, v, kDddVertexSize, [packed](const std::uint8_t* r, std::int32_t k) {
            PackedVertex& p = packed[k];
            p.qx = r[0];
            p.qy = r[1];
            p.qz = r[2];
            p.normalIndex = r[3];
            p.tangentIndex = 0;
            p.bitangentIndex = 0;
            p.colourIndex = r[4];
        });
        if (read != Failure::None) return read;
        frame.packed.count = v;
        if (keepBuildLists) {
            frame.build.count = 0;
            if (!frame.build.TryReserveExact(v)) return Failure::Memory;
            for (std::int32_t k = 0; k < v; ++k) {
                RenderVertex& r = frame.build.data[frame.build.count++];
                r = RenderVertex();
                mesh.UnpackVertex(frame, k, r);
            }
        }
    }
    return Failure::None;
}

Failure ReadBinary(MeshObject& mesh, ObjectFileBytes& in, bool keepBuildLists, LoadAllowance& allowance) {
    // A version cut short counts as a wrong one.
    std::uint8_t versionBytes[8];
    if (!in.Read(versionBytes, 8)) return Failure::Version;
    const std::uint64_t versionBits =
        static_cast<std::uint64_t>(LoadU32(versionBytes)) | static_cast<std::uint64_t>(LoadU32(versionBytes + 4)) << 32;
    double version;
    std::memcpy(&version, &versionBits, 8);
    if (version != kDddVersion) return Failure::Version;

    // Counts that the file does not hold are 0.
    const std::int32_t f = AsInt(ReadField(in, 0));
    const std::int32_t c = AsInt(ReadField(in, 0));
    const std::int32_t t = AsInt(ReadField(in, 0));
    if (f < 0 || c < 0 || t < 0) return Failure::Read;
    if (!allowance.Take(c, 4) || !allowance.Take(t, 8)) return Failure::TooLarge;
    FitReloadedTable(mesh.colours, c);
    FitReloadedTable(mesh.u, t);
    FitReloadedTable(mesh.v, t);
    FitReloadedTable(mesh.drawBuffer, 0);

    Failure failure = ReadColours(mesh, in, c);
    if (failure == Failure::None) failure = ReadTexturePairs(mesh, in, t);
    if (failure == Failure::None) failure = ReadFrames(mesh, in, f, keepBuildLists, allowance);
    if (failure == Failure::None) mesh.normalsComputed = 1;
    return failure;
}

bool Fail(MeshObject& mesh, const char* fileName, Failure failure) {
    if (failure == Failure::Version) AppendErrorLog("Wrong .ddd version.");
    if (failure == Failure::TooLarge) AppendErrorLog(kObjectTooLargeMessage);
    const bool memory = failure == Failure::Memory || failure == Failure::TooLarge;
    AppendErrorLog(memory ? "# malloc error" : "# read error");
    AppendErrorLog(fileName);
    mesh.Clear(true);
    return false;
}

}  // namespace

bool WriteDddFile(const MeshObject& mesh, const char* fileName) {
    if (!NameFits(fileName)) return false;
    std::size_t size = kDddHeaderSize + 4 * static_cast<std::size_t>(mesh.colours.count) +
                       8 * static_cast<std::size_t>(mesh.u.count);
    for (std::int32_t f = 0; f < mesh.frames.count; ++f)
        size += kDddFrameHeaderSize + kDddVertexSize * static_cast<std::size_t>(mesh.frames[f].packed.count);
    std::string bytes;
    bytes.reserve(size);
    PutU32(bytes, kDddMagic);
    PutF64(bytes, kDddVersion);
    PutU32(bytes, static_cast<std::uint32_t>(mesh.frames.count));
    PutU32(bytes, static_cast<std::uint32_t>(mesh.colours.count));
    PutU32(bytes, static_cast<std::uint32_t>(mesh.u.count));
    for (std::int32_t i = 0; i < mesh.colours.count; ++i) PutU32(bytes, mesh.colours[i]);
    for (std::int32_t i = 0; i < mesh.u.count; ++i) {
        PutF32(bytes, mesh.u[i]);
        // The tables are filled together; a shorter v table writes 0 for what it lacks.
        PutF32(bytes, i < mesh.v.count ? mesh.v[i] : 0.0f);
    }
    for (std::int32_t f = 0; f < mesh.frames.count; ++f) {
        const MeshFrame& frame = mesh.frames[f];
        PutU32(bytes, static_cast<std::uint32_t>(frame.packed.count));
        for (float o : frame.offset) PutF32(bytes, o);
        for (float s : frame.scale) PutF32(bytes, s);
        for (std::int32_t k = 0; k < frame.packed.count; ++k) {
            const PackedVertex& p = frame.packed[k];
            const char record[kDddVertexSize] = {static_cast<char>(p.qx), static_cast<char>(p.qy),
                                                 static_cast<char>(p.qz), static_cast<char>(p.normalIndex),
                                                 static_cast<char>(p.colourIndex)};
            bytes.append(record, kDddVertexSize);
        }
    }
    return ReplaceFileContents(fileName, bytes, WriteNotice::Reported);
}

bool ReadDddFile(MeshObject& mesh, const char* fileName, bool keepBuildLists) {
    LoadAllowance allowance;
    return ReadDddFile(mesh, fileName, keepBuildLists, allowance);
}

bool ReadDddFile(MeshObject& mesh, const char* fileName, bool keepBuildLists, LoadAllowance& allowance) {
    FileRecord file;
    if (!NameFits(fileName) || !file.OpenForReading(fileName)) {
        mesh.Clear(true);
        return false;
    }
    // Emptied with its blocks kept: a binary object reuses those that fit it
    // (FitReloadedTable); every failure below frees them.
    mesh.Clear(false);
    // Charged on a copy: only an object that loads takes from the allowance.
    LoadAllowance left = allowance;
    Failure failure = Failure::None;
    bool binary = false;
    {
        ObjectFileBytes in(file);
        std::uint8_t magic[4];
        binary = in.Read(magic, 4) && LoadU32(magic) == kDddMagic;
        if (binary) failure = ReadBinary(mesh, in, keepBuildLists, left);
    }
    file.Close();
    if (!binary) {
        mesh.Clear(true);
        DddTextModel model;
        switch (ReadDddTextFile(model, fileName, left)) {
            case TextRead::Refused: return Fail(mesh, fileName, Failure::Read);
            case TextRead::TooLarge: return Fail(mesh, fileName, Failure::TooLarge);
            case TextRead::OutOfMemory: return Fail(mesh, fileName, Failure::Memory);
            case TextRead::Read: break;
        }
        if (!ConvertDddTextModel(model, mesh)) return Fail(mesh, fileName, Failure::Memory);
    }
    if (failure != Failure::None) return Fail(mesh, fileName, failure);
    allowance = left;
    return true;
}

}  // namespace corvane

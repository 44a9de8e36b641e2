#include "gfx3d/object_file_binary.h"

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

bool ReadU32(ObjectFileBytes& in, std::uint32_t& v) {
    std::uint8_t b[4];
    if (!in.Read(b, 4)) return false;
    v = LoadU32(b);
    return true;
}

bool ReadI32(ObjectFileBytes& in, std::int32_t& v) {
    std::uint32_t u;
    if (!ReadU32(in, u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ReadF32(ObjectFileBytes& in, float& f) {
    std::uint32_t u;
    if (!ReadU32(in, u)) return false;
    std::memcpy(&f, &u, 4);
    return true;
}

// A count the rest of the file can hold at `itemSize` bytes an item; a negative
// count is no count of anything.
bool CountFits(const ObjectFileBytes& in, std::int32_t count, std::uint64_t itemSize) {
    return count >= 0 && static_cast<std::uint64_t>(count) * itemSize <= in.Remaining();
}

enum class Failure { None, Read, Memory, Version };

Failure ReadBinary(MeshObject& mesh, ObjectFileBytes& in, bool keepBuildLists) {
    std::uint8_t versionBytes[8];
    if (!in.Read(versionBytes, 8)) return Failure::Read;
    const std::uint64_t versionBits =
        static_cast<std::uint64_t>(LoadU32(versionBytes)) | static_cast<std::uint64_t>(LoadU32(versionBytes + 4)) << 32;
    double version;
    std::memcpy(&version, &versionBits, 8);
    if (version != kDddVersion) return Failure::Version;

    std::int32_t f = 0, c = 0, t = 0;
    if (!ReadI32(in, f) || !ReadI32(in, c) || !ReadI32(in, t)) return Failure::Read;

    if (!CountFits(in, c, 4)) return Failure::Read;
    if (!mesh.colours.TryReserve(c)) return Failure::Memory;
    for (std::int32_t i = 0; i < c; ++i) {
        std::uint32_t colour;
        if (!ReadU32(in, colour)) return Failure::Read;
        mesh.colours.data[mesh.colours.count++] = colour;
    }

    if (!CountFits(in, t, 8)) return Failure::Read;
    if (!mesh.u.TryReserve(t) || !mesh.v.TryReserve(t)) return Failure::Memory;
    for (std::int32_t i = 0; i < t; ++i) {
        float u, v;
        if (!ReadF32(in, u) || !ReadF32(in, v)) return Failure::Read;
        mesh.u.data[mesh.u.count++] = u;
        mesh.v.data[mesh.v.count++] = v;
    }

    if (!CountFits(in, f, kDddFrameHeaderSize)) return Failure::Read;
    if (f > 0 && !mesh.frames.TryReserve(f)) return Failure::Memory;
    for (std::int32_t i = 0; i < f; ++i) {
        // Filled in place, so that a failure later still frees it with the mesh.
        MeshFrame& frame = mesh.frames[mesh.frames.count++];
        std::int32_t v = 0;
        if (!ReadI32(in, v)) return Failure::Read;
        for (float& o : frame.offset)
            if (!ReadF32(in, o)) return Failure::Read;
        for (float& s : frame.scale)
            if (!ReadF32(in, s)) return Failure::Read;
        if (!CountFits(in, v, kDddVertexSize)) return Failure::Read;
        if (!frame.packed.TryReserve(v)) return Failure::Memory;
        for (std::int32_t k = 0; k < v; ++k) {
            std::uint8_t record[kDddVertexSize];
            if (!in.Read(record, kDddVertexSize)) return Failure::Read;
            PackedVertex& p = frame.packed.data[frame.packed.count++];
            p.qx = record[0];
            p.qy = record[1];
            p.qz = record[2];
            p.normalIndex = record[3];
            p.colourIndex = record[4];
            p.tangentIndex = 0;
            p.bitangentIndex = 0;
        }
        if (keepBuildLists) {
            frame.build.count = 0;
            if (!frame.build.TryReserve(v)) return Failure::Memory;
            for (std::int32_t k = 0; k < v; ++k) {
                RenderVertex& r = frame.build.data[frame.build.count++];
                r = RenderVertex();
                mesh.UnpackVertex(frame, k, r);
            }
        }
    }
    mesh.normalsComputed = 1;
    return Failure::None;
}

bool Fail(MeshObject& mesh, const char* fileName, Failure failure) {
    if (failure == Failure::Version) AppendErrorLog("Wrong .ddd version.");
    AppendErrorLog(failure == Failure::Memory ? "# malloc error" : "# read error");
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
    mesh.Clear(true);
    if (!NameFits(fileName)) return false;
    FileRecord file;
    if (!file.OpenForReading(fileName)) return false;
    Failure failure = Failure::None;
    bool binary = false;
    {
        ObjectFileBytes in(file);
        std::uint8_t magic[4];
        binary = in.Read(magic, 4) && LoadU32(magic) == kDddMagic;
        if (binary) failure = ReadBinary(mesh, in, keepBuildLists);
    }
    file.Close();
    if (binary) return failure == Failure::None ? true : Fail(mesh, fileName, failure);

    DddTextModel model;
    if (!ReadDddTextFile(model, fileName)) return Fail(mesh, fileName, Failure::Read);
    ConvertDddTextModel(model, mesh);
    return true;
}

}  // namespace corvane

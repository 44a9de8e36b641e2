#include "files/resource_container.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/file_record.h"
#include "files/lz_codec.h"
#include "platform/desktop/host/host_file.h"
#include "platform/desktop/host/host_system.h"

namespace corvane {

namespace {

void ForgetExtraction(ResourceContainer& container) {
    if (container.extractedPath[0] != '\0') host::DeleteFile(container.extractedPath);
    container.extractedPath[0] = '\0';
}

bool SameIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
    }
    return true;
}

// The characters after the last "/" or "\" (the whole name when there is none).
std::string LastComponent(const char* name) {
    const char* leaf = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') leaf = p + 1;
    return leaf;
}

struct Member {
    std::string name;     // as stored in the directory
    std::int32_t offset = 0;  // as stored
    std::int32_t stored = 0;  // S
};

enum class Lookup { Found, NotFound, Disable };

// Reads the trailer and scans the directory for `leaf`; the file stays open.
Lookup FindMember(FileRecord& file, const std::string& leaf, bool& fromEnd, Member& member) {
    char marker[3];
    if (file.size < 7 || !file.SeekFromEnd(-7) || !file.Read(marker, 3)) return Lookup::NotFound;
    if (std::memcmp(marker, "sbX", 3) != 0) return Lookup::Disable;
    std::int32_t directory = 0;
    if (!file.ReadInt32(&directory)) return Lookup::NotFound;
    fromEnd = directory < 0;
    if (!(fromEnd ? file.SeekFromEnd(directory) : file.SeekFromStart(static_cast<std::uint32_t>(directory))))
        return Lookup::NotFound;

    // An entry that cannot be read whole ends the directory.
    char entry[255];
    for (;;) {
        std::uint8_t n = 0;
        if (!file.Read(&n, 1) || n == 0) return Lookup::NotFound;
        std::int32_t offset = 0;
        std::int32_t stored = 0;
        if (!file.Read(entry, n) || !file.ReadInt32(&offset) || !file.ReadInt32(&stored)) return Lookup::NotFound;
        if (static_cast<std::size_t>(n) == leaf.size() && SameIgnoringCase(entry, leaf.data(), n)) {
            member = Member{std::string(entry, n), offset, stored};
            return Lookup::Found;
        }
    }
}

// The member's data, unpacked; false when it does not lie inside the file or does
// not unpack to the length it declares.
bool UnpackMember(FileRecord& file, bool fromEnd, const Member& member, std::unique_ptr<LzCodec>& codec) {
    const std::int64_t start = fromEnd ? static_cast<std::int64_t>(file.size) + member.offset : member.offset;
    if (start < 0 || member.stored < 4 || start + member.stored > static_cast<std::int64_t>(file.size)) return false;
    if (!file.SeekFromStart(static_cast<std::uint32_t>(start))) return false;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(member.stored) + 4, 0);
    if (!file.Read(data.data(), static_cast<std::uint32_t>(member.stored))) return false;
    file.Close();

    const std::uint32_t declared = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                   static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    codec = std::make_unique<LzCodec>();
    codec->mode = 1;
    const std::uint32_t produced = codec->Decompress(data.data(), member.stored);
    return codec->decodeFailed == 0 && produced == declared;
}

// "sbx", two letters from the low bytes of the stored offset and size, the entry name.
std::string TemporaryName(const Member& member) {
    std::string name = host::TempPath();
    name += "sbx";
    name += static_cast<char>('A' + (static_cast<std::uint32_t>(member.offset) & 0xFFu) % 26u);
    name += static_cast<char>('A' + (static_cast<std::uint32_t>(member.stored) & 0xFFu) % 26u);
    name += member.name;
    return name;
}

// Writes the member into a new private file; a file that cannot be created or
// written whole is removed and counts as a failure.
bool WriteTemporary(const std::string& path, const LzCodec& codec) {
    host::DeleteFile(path.c_str());
    const host::FileHandle file = host::CreateFileExclusive(path.c_str());
    if (file == host::kNoFile) return false;
    const auto length = static_cast<std::uint32_t>(codec.outputLength);
    std::uint32_t written = 0;
    const bool ok = host::WriteFile(file, codec.output, length, &written) && written == length;
    const bool closed = host::CloseFile(file);
    if (ok && closed) return true;
    host::DeleteFile(path.c_str());
    return false;
}

}  // namespace

ResourceContainer::~ResourceContainer() { ForgetExtraction(*this); }

int ResolveResourcePath(ResourceContainer* container, const char* name, char* outPath, std::size_t outCapacity) {
    if (container) ForgetExtraction(*container);
    const auto empty = [&] {
        if (outPath && outCapacity > 0) outPath[0] = '\0';
        return 0;
    };
    if (!name || !*name || !outPath || outCapacity == 0) return empty();

    FileRecord plain;
    if (plain.OpenForReading(name)) {
        plain.Close();
        const std::size_t length = std::strlen(name);
        if (length >= outCapacity) return empty();
        if (outPath != name) std::memmove(outPath, name, length + 1);
        return 1;
    }

    if (!container || !container->enabled) return 0;
    if (container->containerPath[0] == '\0') {
        container->enabled = 0;
        return 0;
    }
    FileRecord file;
    if (!file.OpenForReading(container->containerPath)) {
        container->enabled = 0;
        return 0;
    }
    // Taken before anything is written, since the caller may resolve in place.
    const std::string leaf = LastComponent(name);
    bool fromEnd = false;
    Member member;
    const Lookup found = FindMember(file, leaf, fromEnd, member);
    if (found != Lookup::Found) {
        file.Close();
        if (found == Lookup::Disable) {
            container->enabled = 0;
            return 0;
        }
        return empty();
    }

    std::unique_ptr<LzCodec> codec;
    const bool unpacked = UnpackMember(file, fromEnd, member, codec);
    file.Close();
    if (!unpacked) return empty();

    const std::string temporary = TemporaryName(member);
    if (temporary.size() >= sizeof container->extractedPath || temporary.size() >= outCapacity) return empty();
    if (!WriteTemporary(temporary, *codec)) return empty();
    std::memcpy(container->extractedPath, temporary.c_str(), temporary.size() + 1);
    std::memcpy(outPath, temporary.c_str(), temporary.size() + 1);
    return 1;
}

void ReleaseResourceContainer(ResourceContainer*& container) {
    delete container;
    container = nullptr;
}

}  // namespace corvane

/*
 * Finds and unpacks members of packed resource containers and keeps the runtime's container
 * records. FindContainerMember reads the trailer and walks the directory of an open container.
 * UnpackContainerMember then reads the member's block, closes the file and decodes the block with
 * a new mode-1 codec, and ContainerTemporaryName names the file the result is written to. A
 * record's last extracted file is deleted whenever the record is repointed, used for another
 * lookup or destroyed.
 */
#include "files/resource_container.h"

#include "core/runtime_state.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/file_record.h"
#include "files/lz_codec.h"
#include "platform/host_file.h"
#include "platform/host_system.h"

namespace corvane {

namespace {

// Folds only ASCII A to Z to lower case; every other byte, including those above 127, must match
// exactly.
bool SameBytesIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
    }
    return true;
}

}  // namespace

// Keeps the position after the last separator of either kind, so "gfx\a/b.png" gives "b.png" and a
// trailing separator gives an empty string.
std::string LastComponent(const char* name) {
    const char* leaf = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') leaf = p + 1;
    return leaf;
}

ContainerLookup FindContainerMember(FileRecord& file, const std::string& leaf, bool& fromEnd, ContainerMember& member) {
    char marker[3];
    // A file that is too short or cannot be read is NotFound; only a readable trailer with a
    // different marker is Disable.
    if (file.size < 7 || !file.SeekFromEnd(-7) || !file.Read(marker, 3)) return ContainerLookup::NotFound;
    if (std::memcmp(marker, "sbX", 3) != 0) return ContainerLookup::Disable;
    std::int32_t directory = 0;
    if (!file.ReadInt32(&directory)) return ContainerLookup::NotFound;
    // A negative directory offset makes every entry's data offset count from the end too.
    fromEnd = directory < 0;
    if (!(fromEnd ? file.SeekFromEnd(directory) : file.SeekFromStart(static_cast<std::uint32_t>(directory))))
        return ContainerLookup::NotFound;

    // An entry that cannot be read whole ends the directory.
    char entry[255];
    for (;;) {
        std::uint8_t n = 0;
        if (!file.Read(&n, 1) || n == 0) return ContainerLookup::NotFound;
        std::int32_t offset = 0;
        std::int32_t stored = 0;
        if (!file.Read(entry, n) || !file.ReadInt32(&offset) || !file.ReadInt32(&stored)) return ContainerLookup::NotFound;
        // Both the length and the bytes must match, ignoring case; the first matching entry wins.
        if (static_cast<std::size_t>(n) == leaf.size() && SameBytesIgnoringCase(entry, leaf.data(), n)) {
            member = ContainerMember{std::string(entry, n), offset, stored};
            return ContainerLookup::Found;
        }
    }
}

bool UnpackContainerMember(FileRecord& file, bool fromEnd, const ContainerMember& member,
                           std::unique_ptr<LzCodec>& codec) {
    // With offsets from the end, a size of 10000 and an offset of -2000 give a start of 8000; the
    // block must also hold the four-byte length.
    const std::int64_t start = fromEnd ? static_cast<std::int64_t>(file.size) + member.offset : member.offset;
    if (start < 0 || member.stored < 4 || start + member.stored > static_cast<std::int64_t>(file.size)) return false;
    if (!file.SeekFromStart(static_cast<std::uint32_t>(start))) return false;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(member.stored) + 4, 0);
    if (!file.Read(data.data(), static_cast<std::uint32_t>(member.stored))) return false;
    file.Close();

    // This is the little-endian length L that the member declares. A decode that produces another
    // length fails even when the codec reported no damage.
    const std::uint32_t declared = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                   static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    codec = std::make_unique<LzCodec>();
    codec->mode = 1;
    const std::uint32_t produced = codec->Decompress(data.data(), member.stored);
    return codec->decodeFailed == 0 && produced == declared;
}

std::string ContainerTemporaryName(const ContainerMember& member) {
    std::string name = host::TempPath();
    name += "sbx";
    // Each letter is the low byte modulo 26: an offset of 300 gives 44, so "S", and a size of 1000
    // gives 232, so "Y".
    name += static_cast<char>('A' + (static_cast<std::uint32_t>(member.offset) & 0xFFu) % 26u);
    name += static_cast<char>('A' + (static_cast<std::uint32_t>(member.stored) & 0xFFu) % 26u);
    name += member.name;
    return name;
}

ResourceContainer::~ResourceContainer() { ForgetExtraction(); }

void ResourceContainer::ForgetExtraction() {
    if (extractedPath[0] != '\0') host::DeleteFile(extractedPath);
    extractedPath[0] = '\0';
}

void ReleaseResourceContainer(ResourceContainer*& container) {
    delete container;
    container = nullptr;
}

namespace {

void SetContainer(ResourceContainer* container, const RuntimeString& file) {
    if (!container) return;
    container->enabled = 1;
    container->ForgetExtraction();
    // A path the record cannot hold whole would name another file: no container.
    const char* text = file.CStr();
    const std::size_t length = std::strlen(text);
    if (length >= sizeof container->containerPath) {
        container->containerPath[0] = '\0';
        return;
    }
    std::memcpy(container->containerPath, text, length + 1);
}

}  // namespace

void SetResourceContainers(const RuntimeString& generalFile, const RuntimeString& movieFile) {
    SetContainer(runtime.generalContainer, generalFile);
    SetContainer(runtime.movieContainer, movieFile);
}

void OpenResourceContainers(const RuntimeString& folder) {
    runtime.movieContainer = new ResourceContainer;
    runtime.generalContainer = new ResourceContainer;
    SetResourceContainers(folder, folder);
}

void ReleaseResourceContainers() {
    ReleaseResourceContainer(runtime.movieContainer);
    ReleaseResourceContainer(runtime.generalContainer);
}

}  // namespace corvane

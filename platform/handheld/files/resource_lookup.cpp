// The handheld's resource lookup: a name that is found (in any case) is used as
// given; otherwise its member of the container is unpacked onto the memory card.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "files/file_record.h"
#include "files/lz_codec.h"
#include "files/resource_container.h"
#include "platform/handheld/files/no_case_name.h"
#include "platform/host_system.h"

namespace corvane {

namespace {

// A temporary file that cannot be written whole is removed: it counts as not found.
bool WriteTemporary(const std::string& path, const LzCodec& codec) {
    std::remove(path.c_str());
    std::FILE* f = OpenForWritingNoCase(path.c_str(), "wb");
    if (f == nullptr) return false;
    const auto length = static_cast<std::size_t>(codec.outputLength);
    const bool written = length == 0 || std::fwrite(codec.output, 1, length, f) == length;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());
    return false;
}

}  // namespace

int ResolveResourcePath(ResourceContainer* container, const char* name, char* outPath, std::size_t outCapacity) {
    if (container) container->ForgetExtraction();
    const auto empty = [&] {
        if (outPath && outCapacity > 0) outPath[0] = '\0';
        return 0;
    };
    if (!name || !*name || !outPath || outCapacity == 0) return empty();
    const std::size_t length = strnlen(name, kResourcePathSize);
    if (length >= kResourcePathSize) return empty();

    char found[kNoCasePathSize];
    if (GetNoCaseName4Input(name, found, sizeof found)) {
        if (std::FILE* f = OpenRegularFileForReading(found)) {
            std::fclose(f);
            if (length >= outCapacity) return empty();
            if (outPath != name) std::memmove(outPath, name, length + 1);
            return 1;
        }
    }

    if (!container) return 0;
    if (!container->enabled) {
        std::printf("can't open(0): %s\n", name);
        return 0;
    }
    if (container->containerPath[0] == '\0') {
        container->enabled = 0;
        std::printf("can't open(2): %s\n", name);
        return 0;
    }
    FileRecord file;
    if (!file.OpenForReading(container->containerPath)) {
        container->enabled = 0;
        std::printf("can't open(1): %s\n", name);
        return 0;
    }
    // Taken before anything is written: the caller may resolve in place.
    const std::string given(name, length);
    const std::string leaf = LastComponent(given.c_str());
    bool fromEnd = false;
    ContainerMember member;
    const ContainerLookup lookup = FindContainerMember(file, leaf, fromEnd, member);
    if (lookup != ContainerLookup::Found) {
        file.Close();
        if (lookup == ContainerLookup::Disable) {
            container->enabled = 0;
            return 0;
        }
        std::printf("can't open(3): %s\n", given.c_str());
        return empty();
    }

    std::unique_ptr<LzCodec> codec;
    const bool unpacked = UnpackContainerMember(file, fromEnd, member, codec);
    file.Close();
    if (!unpacked) {
        std::printf("can't open(3): %s\n", given.c_str());
        return empty();
    }
    const std::string temporary = ContainerTemporaryName(member);
    if (temporary.size() >= sizeof container->extractedPath || temporary.size() >= outCapacity) return empty();
    if (!WriteTemporary(temporary, *codec)) return empty();
    std::memcpy(container->extractedPath, temporary.c_str(), temporary.size() + 1);
    std::memcpy(outPath, temporary.c_str(), temporary.size() + 1);
    return 1;
}

}  // namespace corvane

// The desktop's resource lookup: a name that opens as a file is used as it is;
// otherwise its member of the container is unpacked into a private temporary file.
#include <cstring>
#include <memory>
#include <string>

#include "files/file_record.h"
#include "files/lz_codec.h"
#include "files/resource_container.h"
#include "platform/host_file.h"
#include "platform/desktop/host/host_system.h"

namespace corvane {

namespace {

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

int ResolveResourcePath(ResourceContainer* container, const char* name, char* outPath, std::size_t outCapacity) {
    if (container) container->ForgetExtraction();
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
    ContainerMember member;
    const ContainerLookup found = FindContainerMember(file, leaf, fromEnd, member);
    if (found != ContainerLookup::Found) {
        file.Close();
        if (found == ContainerLookup::Disable) {
            container->enabled = 0;
            return 0;
        }
        return empty();
    }

    std::unique_ptr<LzCodec> codec;
    const bool unpacked = UnpackContainerMember(file, fromEnd, member, codec);
    file.Close();
    if (!unpacked) return empty();

    const std::string temporary = ContainerTemporaryName(member);
    if (temporary.size() >= sizeof container->extractedPath || temporary.size() >= outCapacity) return empty();
    if (!WriteTemporary(temporary, *codec)) return empty();
    std::memcpy(container->extractedPath, temporary.c_str(), temporary.size() + 1);
    std::memcpy(outPath, temporary.c_str(), temporary.size() + 1);
    return 1;
}

}  // namespace corvane

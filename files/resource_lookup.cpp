// The resource lookup: a name that opens as a file is used as it is; otherwise its
// member of the container is unpacked into a temporary file.
#include <cstring>
#include <memory>
#include <string>

#include "core/load_path.h"
#include "files/file_record.h"
#include "files/lz_codec.h"
#include "files/resource_container.h"

namespace corvane {

// Tries the name as an ordinary file first, then the container. A missing path, an unreadable file
// or a wrong marker disables the record; other failures report a miss. Only a member that unpacks
// and is written out gives 1.
CORVANE_LOAD_PATH int ResolveResourcePath(ResourceContainer* container, const char* name, char* outPath, std::size_t outCapacity,
                        FileRecord* opened) {
    // Done before any check, so the previous temporary file is gone even when this lookup fails.
    if (container) container->ForgetExtraction();
    const auto empty = [&] {
        if (opened) opened->Close();
        if (outPath && outCapacity > 0) outPath[0] = '\0';
        return 0;
    };
    if (!name || !*name || !outPath || outCapacity == 0) return empty();

    if (OpenResourceFile(name, opened)) {
        const std::size_t length = std::strlen(name);
        if (length >= outCapacity) return empty();
        // memmove, since outPath may be the same buffer as name.
        if (outPath != name) std::memmove(outPath, name, length + 1);
        return 1;
    }

    // Without a container, outPath stays as it was and nothing is reported.
    if (!container) return 0;
    if (!container->enabled) {
        ReportResourceMiss(ResourceMiss::ContainerDisabled, name);
        return 0;
    }
    if (container->containerPath[0] == '\0') {
        container->enabled = 0;
        ReportResourceMiss(ResourceMiss::NoContainerPath, name);
        return 0;
    }
    FileRecord file;
    if (!file.OpenForReading(container->containerPath)) {
        container->enabled = 0;
        ReportResourceMiss(ResourceMiss::ContainerUnreadable, name);
        return 0;
    }
    // Taken before anything is written, since the caller may resolve in place.
    const std::string given(name);
    const std::string leaf = LastComponent(name);
    bool fromEnd = false;
    ContainerMember member;
    const ContainerLookup found = FindContainerMember(file, leaf, fromEnd, member);
    if (found != ContainerLookup::Found) {
        file.Close();
        // A wrong marker disables the record without a report and leaves outPath as it was.
        if (found == ContainerLookup::Disable) {
            container->enabled = 0;
            return 0;
        }
        ReportResourceMiss(ResourceMiss::NoMember, given.c_str());
        return empty();
    }

    std::unique_ptr<LzCodec> codec;
    const bool unpacked = UnpackContainerMember(file, fromEnd, member, codec);
    file.Close();
    if (!unpacked) {
        ReportResourceMiss(ResourceMiss::NoMember, given.c_str());
        return empty();
    }

    const std::string temporary = ContainerTemporaryName(member);
    // The temporary name must fit both the record and the caller's buffer.
    if (temporary.size() >= sizeof container->extractedPath || temporary.size() >= outCapacity) return empty();
    if (!WriteExtractedFile(temporary, codec->output, static_cast<std::size_t>(codec->outputLength))) return empty();
    // The path is recorded only after the write succeeds, so the next lookup or ForgetExtraction
    // deletes this file.
    std::memcpy(container->extractedPath, temporary.c_str(), temporary.size() + 1);
    std::memcpy(outPath, temporary.c_str(), temporary.size() + 1);
    return 1;
}

}  // namespace corvane

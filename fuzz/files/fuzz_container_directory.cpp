// Fuzz target: the packed resource container reader. The input is a name length
// byte, that many bytes of the name to look up, and the container file itself.
// Whatever the file holds, the lookup must not crash, overrun or leave a temporary
// file behind when it answers 0.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/resource_container.h"
#include "fuzz/fuzz_work_dir.h"
#include "platform/host_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private temporary folder: extracted members land here.
    fuzz_work::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t nameLength = data[0] % 64u;
    if (size < 1 + nameLength) return 0;
    std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    name = name.c_str();  // the lookup takes a zero-terminated text
    if (name.empty()) name = "a.txt";
    const std::string container = fuzz_work::WriteWhole("fuzz.pak", data + 1 + nameLength, size - 1 - nameLength);

    corvane::ResourceContainer* record = new corvane::ResourceContainer;
    std::strcpy(record->containerPath, container.c_str());
    char out[corvane::kResourcePathSize];
    std::strcpy(out, "keep");
    const int found = corvane::ResolveResourcePath(record, name.c_str(), out, sizeof out);
    const bool extracted = found == 1 && std::strcmp(out, record->extractedPath) == 0;
    if (found == 1) {
        // The answer names a file that opens.
        const corvane::host::FileHandle f = corvane::host::OpenFileForReading(out);
        if (f == corvane::host::kNoFile) std::abort();
        corvane::host::CloseFile(f);
    } else if (record->extractedPath[0] != '\0') {
        std::abort();
    }
    corvane::ReleaseResourceContainer(record);
    if (extracted && access(out, F_OK) == 0) std::abort();  // deleted with the record
    return 0;
}

// The handheld's part in the resource lookup: a name is found in any letter case, a
// member is unpacked onto the memory card, and every miss is printed.
#include <cstdio>
#include <string>

#include "core/load_path.h"
#include "files/file_record.h"
#include "files/resource_container.h"
#include "platform/handheld/files/no_case_name.h"

namespace corvane {

CORVANE_LOAD_PATH bool OpenResourceFile(const char* name, FileRecord* file) {
    char found[kNoCasePathSize];
    if (!GetNoCaseName4Input(name, found, sizeof found)) return false;
    std::FILE* f = OpenRegularFileForReading(found);
    if (f == nullptr) return false;
    std::fclose(f);
    // The load's own open looks the name up again and prints what its lookup prints.
    if (file) file->OpenForReading(name);
    return true;
}

bool WriteExtractedFile(const std::string& path, const void* data, std::size_t length) {
    std::remove(path.c_str());
    std::FILE* f = OpenForWritingNoCase(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = length == 0 || std::fwrite(data, 1, length, f) == length;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());
    return false;
}

void ReportResourceMiss(ResourceMiss reason, const char* name) {
    std::printf("can't open(%d): %s\n", static_cast<int>(reason), name);
}

}  // namespace corvane

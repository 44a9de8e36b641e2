// The desktop's part in the resource lookup: ordinary files open as the host file
// layer opens them, a member is unpacked into a new private temporary file, and a
// miss is not reported.
#include <string>

#include "core/load_path.h"
#include "files/file_record.h"
#include "files/resource_container.h"
#include "platform/host_file.h"

namespace corvane {

CORVANE_LOAD_PATH bool OpenResourceFile(const char* name, FileRecord* file) {
    FileRecord plain;
    if (!plain.OpenForReading(name)) return false;
    // The open that answered is the one a load of the name would make.
    if (file)
        *file = plain;
    else
        plain.Close();
    return true;
}

bool WriteExtractedFile(const std::string& path, const void* data, std::size_t length) {
    host::DeleteFile(path.c_str());
    const host::FileHandle file = host::CreateFileExclusive(path.c_str());
    if (file == host::kNoFile) return false;
    const auto count = static_cast<std::uint32_t>(length);
    std::uint32_t written = 0;
    const bool ok = host::WriteFile(file, data, count, &written) && written == count;
    const bool closed = host::CloseFile(file);
    if (ok && closed) return true;
    host::DeleteFile(path.c_str());
    return false;
}

void ReportResourceMiss(ResourceMiss, const char*) {}

}  // namespace corvane

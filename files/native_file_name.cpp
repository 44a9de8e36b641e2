// The one rule for names that both programs' file layers apply before a system call.
#include <algorithm>

#include "core/load_path.h"
#include "platform/host_file.h"

namespace corvane::host {

CORVANE_LOAD_PATH std::string NativeFileName(const char* name) {
    std::string path = name ? name : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace corvane::host

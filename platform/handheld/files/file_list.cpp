// The file list of the current directory on the console.
#include <dirent.h>
#include <sys/stat.h>

#include "files/directories.h"

namespace corvane {

// Every entry is asked of stat: a folder is one whose file type bits say so.
bool ListsAsFolder(const dirent& entry) {
    struct stat st {};
    return ::stat(entry.d_name, &st) == 0 && (st.st_mode & 0xF000) == 0x4000;
}

// The console's list answers the number of names.
double FileListAnswer(std::size_t folders, std::size_t files) { return static_cast<double>(folders + files); }

}  // namespace corvane

// Whole files and folders: copy a file, test that a file exists, read and change the
// current directory, and list the current directory filtered by a wildcard pattern.
// Names are used as given ("\" counts as "/"): none of these looks into the packed
// resource containers, and none reports an error or ends the program.
#pragma once

#include <cstddef>

#include "core/runtime_array.h"
#include "core/runtime_string.h"

struct dirent;

namespace corvane {

// Copies the source file over the target. A source that does not open leaves the
// target alone; a copy that fails part-way leaves no target behind.
void CopyFileContents(const RuntimeString& source, const RuntimeString& target);
// 1.0 when the file opens for reading (a folder does not), else 0.0.
double FileExists(const RuntimeString& name);
// The current directory with "/" separators and a final "/"; empty when the system
// cannot tell it.
RuntimeString QueryCurrentDirectory();
// 1.0 when the folder became the current directory, else 0.0.
double ChangeCurrentDirectory(const RuntimeString& folder);

// "*" matches any run of characters (the empty run too), "?" any one character but
// ".", every other character itself, ASCII letters without regard to case.
bool MatchWildcard(const char* pattern, const char* name);

// Fills `names` with the current directory's folders (all of them, "." and ".."
// included) and then its files that match `pattern`, each group in the order the
// system lists them. Answers FileListAnswer of the two counts; with both counts 0 and
// an empty array when the directory cannot be read.
double ListFiles(const RuntimeString& pattern, RuntimeArray<RuntimeString>& names);

// Where the programs' lists differ (each program defines these): whether a directory
// entry goes to the folders (the desktop takes the entry's own type, and for a link
// or an unknown type what the name leads to; the handheld asks stat for every
// entry), and what the list answers (the desktop folders x 65536 + files, the
// handheld the number of names).
bool ListsAsFolder(const dirent& entry);
double FileListAnswer(std::size_t folders, std::size_t files);

}  // namespace corvane

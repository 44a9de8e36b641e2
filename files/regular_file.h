// Opening files for reading on a system where a name can also stand for a folder, a
// device or a named pipe.
#pragma once

#include <cstdint>

namespace corvane {

// A descriptor of the regular file `path`, open for reading (close-on-exec), or -1.
// Nothing else opens: not a folder, a device or a named pipe. The open never waits:
// opening a pipe would wait for a writer for ever. `size` (optional) receives the
// file's size at the open, so that the caller need not ask for it again.
int OpenRegularFileDescriptor(const char* path, std::int64_t* size = nullptr);

}  // namespace corvane

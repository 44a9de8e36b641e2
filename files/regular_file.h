// Opening files for reading on a system where a name can also stand for a folder, a
// device or a named pipe.
#pragma once

namespace corvane {

// A descriptor of the regular file `path`, open for reading (close-on-exec), or -1.
// Nothing else opens: not a folder, a device or a named pipe. The open never waits:
// opening a pipe would wait for a writer for ever.
int OpenRegularFileDescriptor(const char* path);

}  // namespace corvane

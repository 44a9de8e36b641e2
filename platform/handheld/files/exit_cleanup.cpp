// The globals of the file commands: made before the program's entry runs and
// cleaned up when the process exits, so that an ordinary end loses nothing.
#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "files/text_file_io.h"
#include "platform/handheld/files/file_flush.h"

namespace corvane {

void SaveAndCloseFiles() {
    ShutdownIniFile();
    CloseAllFileChannels();
    lineFileCache.Select(nullptr);
    RetryPendingWriteBacks();
}

namespace {

struct FileGlobals {
    FileGlobals() {
        lineFileCache.fileName[0] = '\0';
        lineFileCache.Select(nullptr);
        GlobalIniFile();
    }
    ~FileGlobals() { SaveAndCloseFiles(); }
};

FileGlobals fileGlobals;

}  // namespace

}  // namespace corvane

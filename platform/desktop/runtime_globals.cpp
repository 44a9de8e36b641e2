// The globals of the file and library commands: constructed before the program's
// entry runs and cleaned up while the process exits, also after a run-time error,
// so that nothing a program wrote is lost.
#include "platform/desktop/runtime_globals.h"

#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "files/text_file_io.h"
#include "platform/desktop/library_binding.h"

namespace corvane {

void ConstructOrDestroyRuntimeGlobals(bool construct) {
    if (construct) {
        // The library cache and the INI document are made while this object is being
        // constructed, so they are destroyed only after its clean-up has run.
        GlobalLibraryCache();
        lineFileCache.fileName[0] = '\0';
        lineFileCache.Select(nullptr);
        // The channel table is zero before any constructor runs: every channel closed.
        GlobalIniFile();
        return;
    }
    // Clean-up, in the reverse order of construction.
    ShutdownIniFile();
    CloseAllFileChannels();
    lineFileCache.Select(nullptr);
    // A last try for what earlier write-backs could not put on disk.
    RetryPendingWriteBacks();
    ReleaseLibraryCache();
}

namespace {

struct RuntimeGlobals {
    RuntimeGlobals() { ConstructOrDestroyRuntimeGlobals(true); }
    ~RuntimeGlobals() { ConstructOrDestroyRuntimeGlobals(false); }
};

RuntimeGlobals runtimeGlobals;

}  // namespace

}  // namespace corvane

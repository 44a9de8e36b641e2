// The shutdown and the end record, one sequence for both programs; the steps in which
// the programs differ are the platform's (platform/program_life.h).
#include "program/program_end.h"

#include <cstdio>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx2d/renderer_lifetime.h"
#include "net/session_lifetime.h"
#include "platform/program_life.h"

namespace corvane {

void ShutdownRuntime() {
    platform::BeginShutdown();
    ReleaseRenderer();
    platform::ReleaseDevices();
    StopNetwork();
    ReleaseResourceContainers();
    platform::CloseMainWindow();
}

void WriteEndRecord() {
    char number[32];
    AppendErrorLog("-End On Line");
    std::snprintf(number, sizeof number, "%d", TruncToInt32(runtime.errorCode));
    AppendErrorLog(number);
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(TruncToInt32(runtime.errorLine)) - 1);
    AppendErrorLog(number);
    std::snprintf(number, sizeof number, "%d", TruncToInt32(runtime.currentLine));
    AppendErrorLog(number);
    std::snprintf(number, sizeof number, "%d", TruncToInt32(runtime.positionNumber));
    AppendErrorLog(number);
}

}  // namespace corvane

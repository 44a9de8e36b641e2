// Run-time errors, the end statement and the shutdown; the program end and the
// diagnostics belong to each program's platform layer.
#include "core/runtime_error.h"

#include <cstdio>

#include "core/convert.h"
#include "core/runtime_parts.h"
#include "core/runtime_state.h"
#include "platform/program_life.h"

namespace corvane {

double SetRuntimeError(double code) {
    runtime.errorCode = code;
    runtime.errorLine = runtime.currentLine;
    return code;
}

void SetSourcePosition(double positionNumber, double line) {
    runtime.positionNumber = positionNumber;
    runtime.currentLine = line;
}

void QuitProgram() {
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

void RaiseRuntimeError(double code) {
    SetRuntimeError(code);
    EndProgram();
}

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

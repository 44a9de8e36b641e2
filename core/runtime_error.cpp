// Run-time errors and the end statement; the program end is the one the program
// installed (core/program_steps.h).
#include "core/runtime_error.h"

#include "core/runtime_state.h"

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

}  // namespace corvane

// The 3D commands of lights, shading and shaders.
#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"

namespace corvane {

void SetLight3D(double n, double colour, double x, double y, double z, double dx, double dy, double dz,
                double cutoff) {
    // The debug-run state goes to SetLight as its last argument.
    if (runtime.engine3D)
        runtime.engine3D->SetLight(TruncToInt32(n), TruncToUint32Low(colour), AsFloat(x), AsFloat(y), AsFloat(z), AsFloat(dx), AsFloat(dy), AsFloat(dz),
                                   AsFloat(cutoff), runtime.debugRun != 0);
}

void SetCameraLight3D(double n, double colour) {
    if (runtime.engine3D) runtime.engine3D->SetLightFromCamera(TruncToInt32(n), TruncToUint32Low(colour));
}

void SetShadeRamp3D(const NumberArray& steps) {
    // Only the first dimension's size is read, so a multi-dimensional array contributes size0
    // elements.
    const std::int32_t n = steps.size0;
    // An array without a first element is a bad index, as reading element 0 would be.
    if (n < 1 || steps.data == nullptr) {
        SetRuntimeError(9);
        EndProgram();
    }
    GrowArray<std::uint8_t> bytes;
    bytes.Reserve(n);
    // Setting count after Reserve lets the bytes be written by index.
    bytes.count = n;
    for (std::int32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(TruncToInt32(steps.data[i] * 255.0)) & 0xFFu);
    if (runtime.engine3D) runtime.engine3D->SetShadeRamp(bytes.data, n);
}

// In a debug run each log text goes to the debug output with a newline added; otherwise it is
// appended to the error log as it stands. A null text is written as "NULL".
void WriteShaderLog(const char* text) {
    if (runtime.debugRun) {
        RuntimeString line(text != nullptr ? text : "NULL");
        line.Append("\n");
        DebugOutput(line);
        return;
    }
    AppendErrorLog(text != nullptr ? text : "NULL");
}

double LoadShaderFiles(double slot, const RuntimeString& vertexFile, const RuntimeString& fragmentFile) {
    if (!runtime.engine3D) return 0;
    // The slot is truncated to 32 bits and then reread as unsigned, so -1 becomes 4294967295.
    const std::uint32_t number = static_cast<std::uint32_t>(TruncToInt32(slot));
    return runtime.engine3D->LoadShader(number, vertexFile.CStr(), fragmentFile.CStr(), &WriteShaderLog) ? 1.0 : 0.0;
}

void SetShaderFloat3D(const RuntimeString& name, double value) {
    if (runtime.engine3D) runtime.engine3D->SetShaderFloat(name.CStr(), AsFloat(value));
}

}  // namespace corvane

// How the 2D commands turn their arguments into what the renderer takes; shared by
// the commands of both programs.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// A drawing coordinate, size, angle or zoom: narrowed to f32, beyond its range to
// an infinity (as the FPU would give), never undefined.
float Narrow(double v);
// The command's own copy of the name, resolved through the general container in
// place (the caller's string stays as it was). False when the name names nothing.
bool ResolveName(const RuntimeString& given, RuntimeString& resolved);

}  // namespace corvane

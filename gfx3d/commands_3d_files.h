// The 3D commands that load and save object files.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// Surface 0 of the object as a binary object file: 1 written, 0 not.
double SaveObjectFile(const RuntimeString& file, double object);
// The file, looked up through the general resource container first; a name that is
// not found gives 0 and leaves the object as it was. 1 when the object is usable.
double LoadObjectFile(const RuntimeString& file, double object);

}  // namespace corvane

// The text of a string command's operand, whether it is a runtime string or a plain
// text (a null text reads as empty).
#pragma once

#include "core/runtime_string.h"

namespace corvane {

inline const char* TextOf(const RuntimeString& s) { return s.CStr(); }
inline const char* TextOf(const char* t) { return t ? t : kSharedEmptyText; }

}  // namespace corvane

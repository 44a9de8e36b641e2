// Values the runtime's tests of strings and numbers keep comparing against.
#pragma once

#include <limits>
#include <string>

#include "core/runtime_string.h"

namespace corvane::testing_support {

inline std::string Text(const RuntimeString& s) { return std::string(s.CStr()); }

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace corvane::testing_support

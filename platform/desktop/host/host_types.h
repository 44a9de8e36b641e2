// Handles of the desktop host layer.
#pragma once

#include <cstdint>

namespace corvane::host {

// A window is a checked id, never a pointer: a stale or null handle is harmless.
using WindowHandle = std::uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

}  // namespace corvane::host

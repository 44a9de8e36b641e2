// System services of the desktop host layer: clock, sleep, folders, debugger,
// message boxes. Stands in for the Windows calls the runtime was written against.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_system.h"

namespace corvane::host {

// High-resolution counter and its frequency (counts per second). A frequency of 0
// means no counter is available (the caller falls back to TickCount).
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();
// Milliseconds since an arbitrary origin, wrapping at 2^32.
std::uint32_t TickCount();
// Sleeps `ms` milliseconds; 0 yields the processor.
void Sleep(std::uint32_t ms);
// The last time Sleep was asked for (for tests: how long a wait was meant to be,
// whatever a busy machine made of it).
std::uint32_t LastSleepRequest();

// TempPath (platform/host_system.h): $TMPDIR, else "/tmp/".
// The running program's own file, absolute.
std::string ModuleFileName();
bool SetCurrentDirectory(const std::string& path);
std::string GetCurrentDirectory();

// True when a debugger is attached (or a test pretends one is, see Faults()).
bool IsDebuggerPresent();
// Debug text for the attached debugger: written to standard error, and recorded
// for tests in DebugTextLog().
void OutputDebugString(const std::string& text);
std::string& DebugTextLog();

// True when GLINTMAZE_UNATTENDED=1: boxes and dialogs must never block.
bool Unattended();
// A modal message box; when unattended it is written to standard error instead and
// counts as dismissed. Every box shown is also recorded in MessageBoxLog().
void MessageBox(const std::string& caption, const std::string& text);
std::string& MessageBoxLog();
// The warning beep.
void Beep();

}  // namespace corvane::host

// The calls through which the handheld code reaches the console's hardware and
// system. On the console they are the system's own; here the simulator answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>

namespace corvane::console {

// Device files ("/dev/mem", "/dev/GPIO", ...): a descriptor, or -1 when the
// file is missing. Flags are open(2)'s.
int Open(const char* path, int flags);
// Bytes read, or -1.
ssize_t Read(int fd, void* buffer, std::size_t bytes);
// 0 on success, -1 on failure.
int Ioctl(int fd, unsigned long request, void* argument);
int Close(int fd);

// Maps length bytes of physical memory through a "/dev/mem" descriptor,
// readable, writable and shared. Null when the mapping fails.
void* MapPhysical(int fd, std::uint32_t physical, std::uint32_t length);

// The 16-bit registers of the mapped register block and the 32-bit words of the
// mapped blitter block; offsets are in bytes within the block.
std::uint16_t ReadRegister(volatile std::uint16_t* block, std::uint32_t offset);
void WriteRegister(volatile std::uint16_t* block, std::uint32_t offset, std::uint16_t value);
std::uint32_t ReadBlitter(volatile std::uint32_t* block, std::uint32_t offset);
void WriteBlitter(volatile std::uint32_t* block, std::uint32_t offset, std::uint32_t value);

// A shell command line (system(3)); answers its status.
int RunShell(const char* command);
// Replaces the process by a program (execl(path, argumentZero, NULL)). Returns
// -1 only when the start failed.
int ExecProgram(const char* path, const char* argumentZero);

// The time of day, sleeping and the millisecond tick counter.
void GetTimeOfDay(timeval* out);
// A clock that only moves forward (CLOCK_MONOTONIC): frame pacing and timers,
// which a change of the time of day must not disturb.
void GetMonotonicTime(timespec* out);
void SleepFor(const timespec& duration);
std::uint32_t GetTicks();

}  // namespace corvane::console

// The line-file commands: a text file read and written as up to 256 numbered lines,
// without opening or closing anything. One file at a time is held in memory; naming
// another file writes a changed one back first, and the process exit writes back
// the last one.
//
// Loading looks the name up through the general resource container; writing back
// always goes to the name the program gave (on the handheld to an existing file whose
// name differs from it only in case, host::WriteTargetName). Failures record a run-time error and the
// program goes on: 3 for a file that cannot be found or opened, 7 for a line index
// outside 0 to 255.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

struct LineFileCache {
    static constexpr std::int32_t kLineCount = 256;
    static constexpr std::int32_t kSlotSize = 1024;  // a line of up to 1023 bytes and its zero byte

    char fileName[kSlotSize];               // as the program gave it; empty = nothing cached
    char lines[kLineCount][kSlotSize];      // zero-terminated texts; unused slots empty
    std::int32_t highestLineIndex;          // last line that belongs to the file; 0 when empty
    std::uint8_t dirty;                     // a line was stored since the file was loaded

    // Makes `name` the cached file: 0.0 when it is cached afterwards (or already was),
    // 3.0 when it could not be found or opened (error 3 recorded; the name stays
    // cached with no lines). A null name only writes back a changed file and empties
    // the cache (the flush at program end).
    double Select(const char* name);
};

// The one cache. Plain data, so it is ready before any constructor runs and needs no
// destructor at exit.
extern LineFileCache lineFileCache;

// The text of line `index` (compared unsigned: a negative index is too large), with
// its trailing bytes 0 to 31 removed; "NO_DATA" for an empty line or an index above
// 255 (error 7, 7.0), "NO_FILE" when the file cannot be had (3.0). Answers 0.0, 3.0 or 7.0.
double ReadLineFileText(const RuntimeString& fileName, std::int32_t index, RuntimeString& text);
// The line's text read as a number ("NO_DATA" and "NO_FILE" give 0); the same answer.
double ReadLineFileNumber(const RuntimeString& fileName, double index, double& number);

// Stores a text into a line; texts longer than 1023 bytes are cut. Answers 0.0, or
// 7.0 for an index above 255 (error 7 recorded, nothing stored, no file selected).
double StoreLineFileText(const RuntimeString& fileName, std::int32_t index, const RuntimeString& text);
void WriteLineFileText(const RuntimeString& fileName, double index, const RuntimeString& text);
// Stores the number in the number text form.
void WriteLineFileNumber(const RuntimeString& fileName, double index, double number);

}  // namespace corvane

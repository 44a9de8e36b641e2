// Fuzz target: line files. The input's first byte picks the line the program
// stores into; the rest is the file. Whatever the file holds, selecting it must not
// crash or overrun, and after the write-back every other line reads as it did
// before, while the stored line reads as stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "files/line_file_cache.h"
#include "files/text_file_io.h"
#include "fuzz/fuzz_work_dir.h"

namespace {

using corvane::LineFileCache;
using corvane::lineFileCache;

std::vector<std::string> Slots() {
    std::vector<std::string> slots;
    for (const auto& line : lineFileCache.lines) slots.emplace_back(line);
    return slots;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_work::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t stored = data[0];
    const std::string path = fuzz_work::WriteWhole("in.txt", data + 1, size - 1);
    const corvane::RuntimeString name(path.c_str());

    if (lineFileCache.Select(path.c_str()) != 0.0) std::abort();
    const std::vector<std::string> before = Slots();
    const std::int32_t highest = lineFileCache.highestLineIndex;
    if (highest < 0 || highest >= LineFileCache::kLineCount) std::abort();
    for (const std::string& slot : before)
        if (slot.size() >= static_cast<std::size_t>(LineFileCache::kSlotSize)) std::abort();

    if (corvane::StoreLineFileText(name, stored, "stored") != 0.0) std::abort();
    lineFileCache.Select(nullptr);  // the write-back
    if (corvane::PendingWriteBackCount() != 0) std::abort();

    if (lineFileCache.Select(path.c_str()) != 0.0) std::abort();
    std::vector<std::string> expected = before;
    expected[static_cast<std::size_t>(stored)] = "stored";
    if (Slots() != expected) std::abort();
    if (lineFileCache.highestLineIndex != (stored > highest ? stored : highest)) std::abort();
    lineFileCache.Select(nullptr);
    corvane::runtime.errorCode = 0;
    return 0;
}

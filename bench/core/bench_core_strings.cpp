// Strings: RuntimeString against std::string on the same work, each side alone in
// fresh processes (bench/support/bench_ratios.h). The ratio RuntimeString / std::string
// of each comparison is printed at the end, for the first call and the later ones.
//
// Long strings (16 MB) live in blocks that the heap maps on their own
// (core/allocation_policy.cpp), so their figures show the allocator as much as the
// string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/bench_ratios.h"
#include "core/runtime_string.h"
#include "core/string_operators.h"

namespace {

// A short piece, as the game's captions and numbers are.
constexpr const char* kPiece = "abcdefg,";

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * state.range(0)); }

// One string built by appending texts until it holds the target size.
void AppendTextOurs(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        corvane::RuntimeString s;
        while (s.Length() < target) s += kPiece;
        benchmark::DoNotOptimize(s.CStr());
    }
    SetBytes(state);
}

void AppendTextBase(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::string s;
        while (s.size() < target) s += kPiece;
        benchmark::DoNotOptimize(s.data());
    }
    SetBytes(state);
}

// Two strings growing side by side, appended to in turn: each growth of one meets the
// other's block, which is where step-wise reallocation turns quadratic.
void SideBySideOurs(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        corvane::RuntimeString a;
        corvane::RuntimeString b;
        while (a.Length() < target) {
            a += kPiece;
            b += kPiece;
        }
        benchmark::DoNotOptimize(a.CStr());
        benchmark::DoNotOptimize(b.CStr());
    }
    SetBytes(state);
}

void SideBySideBase(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::string a;
        std::string b;
        while (a.size() < target) {
            a += kPiece;
            b += kPiece;
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    SetBytes(state);
}

// Appending another string value (the language's s = s + t with t a string).
void AppendStringOurs(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    const corvane::RuntimeString piece(kPiece);
    for (auto _ : state) {
        corvane::RuntimeString s;
        while (s.Length() < target) s += piece;
        benchmark::DoNotOptimize(s.CStr());
    }
    SetBytes(state);
}

void AppendStringBase(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    const std::string piece(kPiece);
    for (auto _ : state) {
        std::string s;
        while (s.size() < target) s += piece;
        benchmark::DoNotOptimize(s.data());
    }
    SetBytes(state);
}

// A new string joined from a string and a text, as the frame loop makes its captions:
// range(0) is the joined length, half from each side ("PUNKTE: " + "1250" at 12).
std::string Half(long joined, char fill, bool second) {
    if (joined == 12) return second ? "1250" : "PUNKTE: ";
    return std::string(static_cast<std::size_t>(joined / 2), fill);
}

void ConcatOurs(benchmark::State& state) {
    const corvane::RuntimeString left(Half(state.range(0), 'a', false).c_str());
    const std::string right = Half(state.range(0), 'b', true);
    for (auto _ : state) {
        corvane::RuntimeString s = corvane::StringConcat(left, right.c_str());
        benchmark::DoNotOptimize(s.CStr());
    }
}

void ConcatBase(benchmark::State& state) {
    const std::string left = Half(state.range(0), 'a', false);
    const std::string right = Half(state.range(0), 'b', true);
    for (auto _ : state) {
        std::string s = left + right.c_str();
        benchmark::DoNotOptimize(s.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    using bench_ratios::RegisterPair;
    const std::vector<long> sizes = {4 << 10, 1 << 20, 16 << 20};
    RegisterPair("append_text", AppendTextOurs, AppendTextBase, sizes);
    RegisterPair("two_side_by_side", SideBySideOurs, SideBySideBase, sizes);
    RegisterPair("append_string", AppendStringOurs, AppendStringBase, sizes);
    RegisterPair("concat_short", ConcatOurs, ConcatBase, {12, 32, 64}, benchmark::kNanosecond);
    return bench_ratios::Main(argc, argv, "bench_core_strings",
                              {{"append_text", 1.2, -1}, {"two_side_by_side", 1.2, -1}, {"concat_short", 2.0, -1}});
}

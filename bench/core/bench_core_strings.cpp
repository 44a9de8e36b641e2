// Building texts by appending in a loop: RuntimeString against std::string in the same
// run. The ratio RuntimeString / std::string of each pair is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/runtime_string.h"
#include "core/string_operators.h"

namespace {

// A short piece, as the game's captions and numbers are.
constexpr const char* kPiece = "abcdefg,";
constexpr std::size_t kPieceLength = 8;

// Appends texts until the string holds `target` bytes; a fresh string each time.
void BM_AppendText_StdString(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::string s;
        while (s.size() < target) s += kPiece;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AppendText_RuntimeString(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        corvane::RuntimeString s;
        while (s.Length() < target) s += kPiece;
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Appends one byte at a time: the per-call cost dominates.
void BM_AppendByte_StdString(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::string s;
        while (s.size() < target) s += "x";
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AppendByte_RuntimeString(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        corvane::RuntimeString s;
        while (s.Length() < target) s += "x";
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Appends another string value (the language's s = s + t with t a string).
void BM_AppendString_StdString(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    const std::string piece(kPiece);
    for (auto _ : state) {
        std::string s;
        while (s.size() < target) s += piece;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AppendString_RuntimeString(benchmark::State& state) {
    const auto target = static_cast<std::uint32_t>(state.range(0));
    const corvane::RuntimeString piece(kPiece);
    for (auto _ : state) {
        corvane::RuntimeString s;
        while (s.Length() < target) s += piece;
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A caption joined from a text and a short text into a new string, as the frame loop
// does: a new value per concatenation.
void BM_Concat_StdString(benchmark::State& state) {
    const std::string left("PUNKTE: ");
    for (auto _ : state) {
        std::string s = left + "1250";
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_Concat_RuntimeString(benchmark::State& state) {
    const corvane::RuntimeString left("PUNKTE: ");
    for (auto _ : state) {
        corvane::RuntimeString s = corvane::StringConcat(left, "1250");
        benchmark::DoNotOptimize(s.CStr());
    }
}

#define SIZES Arg(64)->Arg(512)->Arg(4096)->Arg(1 << 20)
BENCHMARK(BM_AppendText_StdString)->SIZES;
BENCHMARK(BM_AppendText_RuntimeString)->SIZES;
BENCHMARK(BM_AppendByte_StdString)->SIZES;
BENCHMARK(BM_AppendByte_RuntimeString)->SIZES;
BENCHMARK(BM_AppendString_StdString)->SIZES;
BENCHMARK(BM_AppendString_RuntimeString)->SIZES;
BENCHMARK(BM_Concat_StdString);
BENCHMARK(BM_Concat_RuntimeString);
#undef SIZES

// Console output as usual, then each RuntimeString time over its std::string baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One time per benchmark: the median when repetitions are asked for.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRuntimeString / std::string (real time; below 1 is faster):\n");
        for (const auto& [name, time] : times_) {
            const std::size_t at = name.find("_RuntimeString");
            if (at == std::string::npos) continue;
            std::string baseline = name;
            baseline.replace(at, 14, "_StdString");
            const auto it = times_.find(baseline);
            if (it == times_.end() || it->second <= 0) continue;
            std::printf("  %-40s %6.2f\n", name.c_str(), time / it->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

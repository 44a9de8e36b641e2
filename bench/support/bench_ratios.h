// Side-by-side benchmarks with one ratio per comparison.
//
// Each comparison registers two benchmarks on the same input, "<case>/ours/<size>" and
// "<case>/base/<size>". Unless the command line says otherwise, every benchmark runs
// five times with Google Benchmark's random interleaving, so the two sides alternate
// within one process instead of running one after the other; the median of each side
// gives the ratio ours / base (below 1 is faster); a comparison may have further
// baselines ("<case>/<side>/<size>"), each with its own ratio. The ratios are printed at the end
// and, when GLINTMAZE_BENCH_SUMMARY names a file, appended to it as tab-separated
// lines (program, comparison, ratio, goal, allocator) for `make bench`'s summary table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_ratios {

using Body = std::function<void(benchmark::State&)>;

struct Goal {
    std::string comparison;  // the case name, or the case name and one size ("case/size")
    double most;             // the ratio that meets the goal (ours / base at most this)
};

// Registers one side of a comparison for every size. With `manualTime` the body times
// itself (State::SetIterationTime).
inline void RegisterSide(const std::string& comparison, const std::string& side, const Body& body,
                         const std::vector<long>& sizes, benchmark::TimeUnit unit = benchmark::kMicrosecond,
                         bool manualTime = false) {
    for (const long size : sizes) {
        const std::string name = comparison + "/" + side;
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& s) { body(s); });
        b->Arg(size)->Unit(unit);
        if (manualTime) b->UseManualTime();
    }
}

// Registers both sides of a comparison for every size.
inline void RegisterPair(const std::string& comparison, const Body& ours, const Body& base,
                         const std::vector<long>& sizes, benchmark::TimeUnit unit = benchmark::kMicrosecond,
                         bool manualTime = false) {
    for (const long size : sizes) {
        RegisterSide(comparison, "ours", ours, {size}, unit, manualTime);
        RegisterSide(comparison, "base", base, {size}, unit, manualTime);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string program, std::vector<Goal> goals)
        : program_(std::move(program)), goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || run.run_type == Run::RT_Iteration) {
                // The same key whether a side timed itself or not.
                std::string name = run.run_name.str();
                if (const std::size_t manual = name.find("/manual_time"); manual != std::string::npos)
                    name.erase(manual, 12);
                // An iteration time is kept only until the median arrives.
                if (median || times_.find(name) == times_.end() || !hasMedian_[name])
                    times_[name] = run.GetAdjustedRealTime();
                if (median) hasMedian_[name] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* allocator = std::getenv("GLINTMAZE_BENCH_ALLOCATOR");
        const std::string alloc = allocator && *allocator ? allocator : "default";
        std::FILE* summary = nullptr;
        if (const char* path = std::getenv("GLINTMAZE_BENCH_SUMMARY"); path && *path)
            summary = std::fopen(path, "a");
        std::printf("\n%s: ours / base (median real time; below 1 is faster; allocator %s)\n",
                    program_.c_str(), alloc.c_str());
        auto row = [&](const std::string& comparison, const std::string& caseName, double ratio, bool withGoal) {
            std::string goal = "-";
            std::string verdict;
            for (const Goal& g : goals_) {
                if (!withGoal || (g.comparison != caseName && g.comparison != comparison)) continue;
                char text[32];
                std::snprintf(text, sizeof text, "<= %.2f", g.most);
                goal = text;
                verdict = ratio <= g.most ? "  met" : "  MISSED";
            }
            std::printf("  %-44s %8.3f   goal %-8s%s\n", comparison.c_str(), ratio, goal.c_str(), verdict.c_str());
            if (summary)
                std::fprintf(summary, "%s\t%s\t%.3f\t%s%s\t%s\n", program_.c_str(), comparison.c_str(), ratio,
                             goal.c_str(), verdict.c_str(), alloc.c_str());
        };
        for (const auto& [name, time] : times_) {
            const std::size_t at = name.find("/ours/");
            if (at == std::string::npos) continue;
            const std::string caseName = name.substr(0, at);
            const std::string rest = name.substr(at + 6);
            const std::string comparison = caseName + "/" + rest;
            std::string baseName = name;
            baseName.replace(at, 6, "/base/");
            if (const auto it = times_.find(baseName); it != times_.end() && it->second > 0)
                row(comparison, caseName, time / it->second, true);
            // Further baselines of the same case and size ("<case>/<side>/<size>"), as
            // further columns: "<case>/<size> vs <side>".
            for (const auto& [other, otherTime] : times_) {
                if (other.rfind(caseName + "/", 0) != 0 || otherTime <= 0) continue;
                const std::size_t sideEnd = other.find('/', at + 1);
                if (sideEnd == std::string::npos || other.compare(sideEnd + 1, std::string::npos, rest) != 0) continue;
                const std::string side = other.substr(at + 1, sideEnd - at - 1);
                if (side == "ours" || side == "base") continue;
                row(comparison + " vs " + side, caseName, time / otherTime, false);
            }
        }
        if (summary) std::fclose(summary);
    }

private:
    std::string program_;
    std::vector<Goal> goals_;
    std::map<std::string, double> times_;
    std::map<std::string, bool> hasMedian_;
};

// Runs every registered benchmark, interleaved and repeated unless the command line
// chooses otherwise, and reports the ratios.
inline int Main(int argc, char** argv, const std::string& program, std::vector<Goal> goals) {
    std::vector<char*> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) chosen = true;
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!chosen) {
        args.push_back(repetitions);
        args.push_back(interleave);
        args.push_back(aggregates);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(program, std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_ratios

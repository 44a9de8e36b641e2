// Side-by-side benchmarks with ratios of what a user meets: the first call in a fresh
// process, and the calls after it.
//
// Each comparison registers two sides on the same input, "<case>/ours/<size>" and
// "<case>/base/<size>" (a comparison may have further baselines, "<case>/<side>/<size>",
// each with its own ratio). Every run of a side is a fresh process of this program,
// started with --ratio-side: it times the side's first call alone, then the calls after
// it as Google Benchmark times any benchmark. No side finds the heap as another side
// left it, and every process has the allocator settings the programs ship with. The
// sides run seven times unless --benchmark_repetitions says otherwise (a first call is
// one sample a process, and the machine may be shared), in a shuffled order each round;
// comparisons whose first calls all take under a millisecond run three times as often.
// The medians give the ratios ours / base (below 1 is faster), printed at the end and,
// when GLINTMAZE_BENCH_SUMMARY names a file, appended to it as tab-separated lines
// (program, comparison, ratio, goal) for `make bench`'s table.
//
// A side may also set counters (State::counters) of what it leaves behind, such as the
// memory it holds; in a comparison with a goal, a counter both sides set gets a row of
// its own.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "bench/support/child_process.h"

namespace bench_ratios {

using Body = std::function<void(benchmark::State&)>;

struct Goal {
    std::string comparison;  // the case name, or the case name and one size ("case/size")
    double most;             // the ratio that meets the goal (ours / base at most this)
    double firstMost = 0;    // the same for the first call; 0: as `most`, below 0: none
    double slack = 0;        // counters only: ours may exceed base by this much instead
};

struct Side {
    std::string comparison, side;
    long size;
    Body body;
    benchmark::TimeUnit unit;
    bool manualTime;
    std::string Name() const { return comparison + "/" + side + "/" + std::to_string(size); }
};

inline std::vector<Side>& Sides() {
    static std::vector<Side> sides;
    return sides;
}

inline bool& HasPlainBenchmarks() {
    static bool any = false;
    return any;
}

// Registers one side of a comparison for every size. With `manualTime` the body times
// itself (State::SetIterationTime).
inline void RegisterSide(const std::string& comparison, const std::string& side, const Body& body,
                         const std::vector<long>& sizes, benchmark::TimeUnit unit = benchmark::kMicrosecond,
                         bool manualTime = false) {
    for (const long size : sizes) Sides().push_back({comparison, side, size, body, unit, manualTime});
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

// A benchmark without a baseline, run in this process as Google Benchmark runs any.
template <typename Function>
benchmark::internal::Benchmark* RegisterAlone(const char* name, Function function) {
    HasPlainBenchmarks() = true;
    return benchmark::RegisterBenchmark(name, function);
}

// What one run of a side measured, in seconds a call.
struct Measure {
    double first = 0, later = 0;
    std::map<std::string, double> counters;
};

// In the side's process: keeps the two runs' times and prints nothing.
class CaptureReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) error = run.error_message.empty() ? "skipped" : run.error_message;
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
            seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            // Counters of what a side leaves behind; rates (items a second) only restate the time.
            if (seconds.size() == 1)
                for (const auto& [name, counter] : run.counters)
                    if (counter.flags == benchmark::Counter::kDefaults) counters[name] = counter.value;
        }
    }
    std::vector<double> seconds;
    std::map<std::string, double> counters;  // of the first call's run, in the fresh process
    std::string error;
};

// The side's process: the first call alone, then the later calls; one line of answer.
inline int RunSideInThisProcess(const Side& side, std::vector<char*> args) {
    auto body = side.body;
    const auto run = [body](benchmark::State& s) { body(s); };
    auto* first = benchmark::RegisterBenchmark((side.Name() + "/first").c_str(), run);
    auto* later = benchmark::RegisterBenchmark((side.Name() + "/later").c_str(), run);
    first->Arg(side.size)->Unit(side.unit)->Iterations(1);
    later->Arg(side.size)->Unit(side.unit);
    if (side.manualTime) {
        first->UseManualTime();
        later->UseManualTime();
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Only the side's two runs: the program's benchmarks without a baseline are registered too.
    CaptureReporter capture;
    benchmark::RunSpecifiedBenchmarks(&capture, "^" + side.Name() + "/(first|later)");
    benchmark::Shutdown();
    std::fflush(stdout);
    if (!capture.error.empty() || capture.seconds.size() != 2) {
        std::printf("\nerror %s\n", capture.error.empty() ? "no time measured" : capture.error.c_str());
        return 0;
    }
    std::printf("\ntimes %.12g %.12g", capture.seconds[0], capture.seconds[1]);
    for (const auto& [name, value] : capture.counters) std::printf(" %s=%.12g", name.c_str(), value);
    std::printf("\n");
    return 0;
}

// Runs side `index` in a fresh process of this program; false with `error` when it failed.
inline bool RunSideInChild(std::size_t index, const std::vector<std::string>& passOn, Measure& out,
                           std::string& error) {
    bench_child::ChildProcess child;
    std::vector<std::string> args{"bench", "--ratio-side=" + std::to_string(index)};
    args.insert(args.end(), passOn.begin(), passOn.end());
    if (!child.Start(args)) {
        error = "could not start the side's process";
        return false;
    }
    // The answer is the last line; a side may print lines of its own before it (an empty
    // line is also what the end of the output reads as, hence the bound).
    std::string answer;
    for (int lines = 0; lines < 100000 && answer.empty(); ++lines) {
        const std::string line = child.ReadLine();
        if (line.rfind("times ", 0) == 0 || line.rfind("error ", 0) == 0) answer = line;
    }
    const bool exited = child.Finish();
    if (answer.rfind("times ", 0) != 0) {
        error = answer.empty() ? (exited ? "no answer" : "the side's process failed") : answer.substr(6);
        return false;
    }
    std::istringstream in(answer.substr(6));
    in >> out.first >> out.later;
    for (std::string item; in >> item;)
        if (const std::size_t eq = item.find('='); eq != std::string::npos)
            out.counters[item.substr(0, eq)] = std::strtod(item.c_str() + eq + 1, nullptr);
    return true;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double InUnit(double seconds, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return seconds * 1e9;
        case benchmark::kMicrosecond: return seconds * 1e6;
        case benchmark::kMillisecond: return seconds * 1e3;
        default: return seconds;
    }
}

inline const char* UnitName(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return "ns";
        case benchmark::kMicrosecond: return "us";
        case benchmark::kMillisecond: return "ms";
        default: return "s";
    }
}

// Prints the ratio rows and appends them to the summary file.
class RatioTable {
public:
    RatioTable(std::string program, std::vector<Goal> goals) : program_(std::move(program)), goals_(std::move(goals)) {
        if (const char* path = std::getenv("GLINTMAZE_BENCH_SUMMARY"); path && *path) summary_ = std::fopen(path, "a");
        std::printf("\n%s: ours / base (medians, each side alone in fresh processes; below 1 is faster)\n",
                    program_.c_str());
    }
    ~RatioTable() {
        if (summary_) std::fclose(summary_);
    }
    RatioTable(const RatioTable&) = delete;
    RatioTable& operator=(const RatioTable&) = delete;

    // kind: "first call", "later calls" or a counter's name; `withGoal` false for a further baseline.
    void Row(const std::string& caseName, const std::string& comparison, const std::string& kind, double ours,
             double base, bool withGoal) {
        const double ratio = ours / base;
        const bool counter = kind != "first call" && kind != "later calls";
        std::string goal = "-", verdict, detail;
        for (const Goal& g : goals_) {
            if (!withGoal || (g.comparison != caseName && g.comparison != comparison)) continue;
            if (kind == "first call" && g.firstMost < 0) continue;
            const double most = kind == "first call" && g.firstMost > 0 ? g.firstMost : g.most;
            char text[48];
            if (counter)
                std::snprintf(text, sizeof text, "<= base + %g", g.slack);
            else
                std::snprintf(text, sizeof text, "<= %.2f", most);
            goal = text;
            const bool met = counter ? ours <= base + g.slack : ratio <= most;
            verdict = met ? "  met" : "  MISSED";
        }
        if (counter) {
            char text[64];
            std::snprintf(text, sizeof text, " (%.1f against %.1f)", ours, base);
            detail = text;
        }
        const std::string row = comparison + " " + kind;
        std::printf("  %-52s %8.3f   goal %-12s%s%s\n", row.c_str(), ratio, goal.c_str(), verdict.c_str(),
                    detail.c_str());
        if (summary_)
            std::fprintf(summary_, "%s\t%s\t%.3f\t%s%s\n", program_.c_str(), row.c_str(), ratio, goal.c_str(),
                         verdict.c_str());
    }

    bool HasGoal(const std::string& caseName) const {
        for (const Goal& g : goals_)
            if (g.comparison == caseName || g.comparison.rfind(caseName + "/", 0) == 0) return true;
        return false;
    }

    void Failed(const std::string& name, const std::string& error) {
        std::printf("  %-52s failed: %s\n", name.c_str(), error.c_str());
        if (summary_) std::fprintf(summary_, "%s\t%s\t(failed)\t-\n", program_.c_str(), name.c_str());
    }

private:
    std::string program_;
    std::vector<Goal> goals_;
    std::FILE* summary_ = nullptr;
};

// A folder for input files, made by the first process and handed to the sides'
// processes in the environment: a side's process makes no input of its own before its
// first call, which would leave the heap grown.
inline const std::string& InputFolder() {
    static const std::string folder = [] {
        if (const char* given = std::getenv("GLINTMAZE_BENCH_INPUT"); given && *given) return std::string(given);
        char pattern[] = "/tmp/glintmaze-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        setenv("GLINTMAZE_BENCH_INPUT", pattern, 1);
        return std::string(pattern);
    }();
    return folder;
}

// Sides whose median first call is shorter than this (in seconds) get more rounds.
inline constexpr double kQuickFirstCall = 1e-3;

// True in a side's process (see Main).
inline bool IsSideProcess(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--ratio-side=", 0) == 0) return true;
    return false;
}

// Runs the benchmarks without a baseline here, then every side in fresh processes,
// and reports the ratios. --benchmark_repetitions sets the rounds and
// --benchmark_filter the benchmarks; --benchmark_min_time goes on to the sides.
inline int Main(int argc, char** argv, const std::string& program, std::vector<Goal> goals) {
    std::vector<char*> args(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ratio-side=", 0) != 0) continue;
        const std::size_t index = std::strtoul(arg.c_str() + 13, nullptr, 10);
        if (index >= Sides().size()) return 1;
        args.erase(args.begin() + i);
        return RunSideInThisProcess(Sides()[index], args);
    }
    int rounds = 7;
    std::string filter = ".";
    std::vector<std::string> passOn;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_repetitions=", 0) == 0) rounds = std::max(1, std::atoi(arg.c_str() + 24));
        if (arg.rfind("--benchmark_filter=", 0) == 0) filter = arg.substr(19);
        if (arg.rfind("--benchmark_min_time=", 0) == 0) passOn.push_back(arg);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (HasPlainBenchmarks()) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::regex chosen(filter);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < Sides().size(); ++i)
        if (std::regex_search(Sides()[i].Name(), chosen)) order.push_back(i);
    std::map<std::size_t, std::vector<Measure>> measures;
    std::map<std::size_t, std::string> errors;
    const auto runRounds = [&](std::vector<std::size_t> sides, int from, int to) {
        for (int round = from; round < to; ++round) {
            std::shuffle(sides.begin(), sides.end(), std::mt19937(static_cast<unsigned>(round)));
            for (const std::size_t i : sides) {
                if (errors.count(i)) continue;
                Measure m;
                std::string error;
                if (RunSideInChild(i, passOn, m, error))
                    measures[i].push_back(m);
                else
                    errors[i] = error;
            }
        }
    };
    runRounds(order, 0, rounds);
    // A first call under a millisecond is one sample at the mercy of whatever else the
    // machine does in that millisecond: every side of a comparison whose sides all start
    // that quickly runs three times the rounds.
    std::map<std::string, std::vector<std::size_t>> comparisons;
    for (const std::size_t i : order)
        comparisons[Sides()[i].comparison + "/" + std::to_string(Sides()[i].size)].push_back(i);
    std::vector<std::size_t> quick;
    for (const auto& [name, sides] : comparisons) {
        bool allQuick = true;
        for (const std::size_t i : sides) {
            std::vector<double> first;
            for (const Measure& m : measures[i]) first.push_back(m.first);
            allQuick = allQuick && !first.empty() && Median(first) < kQuickFirstCall;
        }
        if (allQuick) quick.insert(quick.end(), sides.begin(), sides.end());
    }
    runRounds(quick, rounds, 3 * rounds);

    // Each side's medians, then the ratios.
    std::printf("\n%-52s %14s %14s\n", "side (fresh processes)", "first call", "later calls");
    std::map<std::string, Measure> medians;
    for (const std::size_t i : order) {
        const Side& side = Sides()[i];
        if (errors.count(i)) continue;
        Measure median;
        std::vector<double> first, later;
        std::map<std::string, std::vector<double>> counters;
        for (const Measure& m : measures[i]) {
            first.push_back(m.first);
            later.push_back(m.later);
            for (const auto& [name, value] : m.counters) counters[name].push_back(value);
        }
        median.first = Median(first);
        median.later = Median(later);
        for (const auto& [name, values] : counters) median.counters[name] = Median(values);
        medians[side.Name()] = median;
        const char* unit = UnitName(side.unit);
        std::printf("%-52s %11.3f %-2s %11.3f %-2s", side.Name().c_str(), InUnit(median.first, side.unit), unit,
                    InUnit(median.later, side.unit), unit);
        for (const auto& [name, value] : median.counters) std::printf("  %s %.1f", name.c_str(), value);
        std::printf("\n");
    }
    RatioTable table(program, std::move(goals));
    for (const std::size_t i : order)
        if (errors.count(i)) table.Failed(Sides()[i].Name(), errors[i]);
    for (const std::size_t i : order) {
        const Side& ours = Sides()[i];
        if (ours.side != "ours" || !medians.count(ours.Name())) continue;
        const std::string comparison = ours.comparison + "/" + std::to_string(ours.size);
        const Measure& o = medians[ours.Name()];
        for (const std::size_t k : order) {
            const Side& other = Sides()[k];
            if (other.comparison != ours.comparison || other.size != ours.size || other.side == "ours") continue;
            const auto it = medians.find(other.Name());
            if (it == medians.end()) continue;
            const Measure& b = it->second;
            const bool base = other.side == "base";
            const std::string name = base ? comparison : comparison + " vs " + other.side;
            if (b.first > 0) table.Row(ours.comparison, name, "first call", o.first, b.first, base);
            if (b.later > 0) table.Row(ours.comparison, name, "later calls", o.later, b.later, base);
            // Counters only where the program sets a goal for the comparison: other
            // counters of a side (rates, frame times) restate its time.
            if (!table.HasGoal(ours.comparison)) continue;
            for (const auto& [counter, value] : o.counters)
                if (const auto c = b.counters.find(counter); c != b.counters.end() && c->second > 0)
                    table.Row(ours.comparison, name, counter, value, c->second, base);
        }
    }
    return errors.empty() ? 0 : 1;
}

}  // namespace bench_ratios

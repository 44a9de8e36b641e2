// NumberArray element access (bounds-checked) against plain std::vector<double>
// indexing, in the same run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/number_array.h"

namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

void BM_VectorAccess(benchmark::State& state) {
    std::vector<double> v(kWidth * kHeight, 1.0);
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t j = 0; j < kHeight; ++j)
            for (std::int32_t i = 0; i < kWidth; ++i) {
                double& e = v[static_cast<std::size_t>(i + j * kWidth)];
                e += 1;
                sum += e;
            }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_VectorAccess);

void BM_NumberArrayAccess(benchmark::State& state) {
    corvane::NumberArray a;
    a.Dimension(kWidth, kHeight);
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t j = 0; j < kHeight; ++j)
            for (std::int32_t i = 0; i < kWidth; ++i) {
                double& e = a.At(i, j);
                e += 1;
                sum += e;
            }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_NumberArrayAccess);

// Keeps the time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> time;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) time[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.time.find("BM_VectorAccess");
    const auto ours = reporter.time.find("BM_NumberArrayAccess");
    if (base != reporter.time.end() && ours != reporter.time.end() && base->second > 0)
        std::printf("NumberArray::At / std::vector<double> indexing: %.2f\n", ours->second / base->second);
    benchmark::Shutdown();
    return 0;
}

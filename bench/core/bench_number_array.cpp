// NumberArray element access (bounds-checked) against plain std::vector<double>
// indexing, each side alone in fresh processes (bench/support/bench_ratios.h), which
// prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/number_array.h"

namespace {

// Both sides walk the 64 x 48 grid of 3,072 elements row by row.
constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

void BM_VectorAccess(benchmark::State& state) {
    std::vector<double> v(kWidth * kHeight, 1.0);
    for (auto _ : state) {
        double sum = 0;
        for (std::int32_t j = 0; j < kHeight; ++j)
            for (std::int32_t i = 0; i < kWidth; ++i) {
                // Row-major index: element (3, 2) is 3 + 2 * 64 = 131.
                double& e = v[static_cast<std::size_t>(i + j * kWidth)];
                // Writing then reading each element gives a load and a store per pass;
                // ClobberMemory keeps the stores from being dropped.
                e += 1;
                sum += e;
            }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NumberArrayAccess(benchmark::State& state) {
    corvane::NumberArray a;
    // Dimensioned once, outside the timed loop, so only the access is measured.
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

}  // namespace

int main(int argc, char** argv) {
    // NumberArray is the first of the pair and the vector the baseline; the single range value
    // only labels the size, as both bodies use the constants.
    bench_ratios::RegisterPair("numberarray_access", BM_NumberArrayAccess, BM_VectorAccess, {kWidth * kHeight});
    return bench_ratios::Main(argc, argv, "bench_number_array", {{"numberarray_access", 1.5, -1}});
}

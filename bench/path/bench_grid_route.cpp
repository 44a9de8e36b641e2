// The grid route command against a plain std::priority_queue A* over the same step
// costs, weight and tie order, on random maps with 30% of the cells blocked. Each side
// does its whole job per call: costs from the map, the search, the route written out.
// Each side runs alone in fresh processes (bench/support/bench_ratios.h): the first
// route in a process and the routes after it, and the memory a program holds after a
// large route.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/bench_ratios.h"
#include "core/number_array.h"
#include "path/grid_route.h"

namespace {

constexpr double kWeight = 0.5;
constexpr std::int32_t kSmall = 64;

struct Map {
    std::int32_t width = 0, height = 0;
    std::vector<double> values;  // x + y * width
    corvane::NumberArray array;
};

// 30% of the cells blocked, the others 1 to 9; both corners walkable.
Map MakeMap(std::int32_t size, std::uint32_t seed) {
    Map m;
    m.width = m.height = size;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> value(1, 9);
    m.values.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (double& v : m.values) v = unit(rng) < 0.3 ? 0.0 : value(rng);
    m.values.front() = 1;
    m.values.back() = 1;
    m.array.Dimension(size, size);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) m.array.At(x, y) = m.values[static_cast<std::size_t>(x + y * size)];
    return m;
}

// Plain A* with a binary heap of (f, insertion number) and stale entries skipped.
struct BaselineResult {
    std::vector<double> route;  // x, y pairs from the start
    float cost = -1;
};

BaselineResult BaselineAStar(const Map& m, std::int32_t sx, std::int32_t sy, std::int32_t gx, std::int32_t gy,
                             float w) {
    const std::size_t cells = m.values.size();
    std::vector<float> cost(cells, -1.0f);
    float largest = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        const double v = m.values[i];
        if (v > 0) {
            cost[i] = static_cast<float>(std::min(v, static_cast<double>(FLT_MAX)));
            largest = std::max(largest, cost[i]);
        }
    }
    for (float& c : cost)
        if (c > 0) c = c / largest + 1.0f;

    struct Entry {
        float f;
        std::uint64_t order;
        std::uint32_t cell;
        bool operator>(const Entry& o) const { return f > o.f || (f == o.f && order > o.order); }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::vector<float> g(cells, INFINITY);
    std::vector<std::int32_t> parent(cells, -1);
    std::vector<std::uint8_t> closed(cells, 0);
    const std::int32_t width = m.width, height = m.height;
    const auto startCell = static_cast<std::uint32_t>(sx + sy * width);
    const auto goalCell = static_cast<std::uint32_t>(gx + gy * width);
    std::uint64_t order = 0;
    g[startCell] = 0;
    open.push({0, order++, startCell});
    BaselineResult out;
    while (!open.empty()) {
        const Entry e = open.top();
        open.pop();
        if (closed[e.cell]) continue;
        closed[e.cell] = 1;
        if (e.cell == goalCell) {
            out.cost = g[e.cell];
            std::vector<std::int32_t> back;
            for (std::int32_t c = static_cast<std::int32_t>(e.cell); c >= 0; c = parent[static_cast<std::size_t>(c)])
                back.push_back(c);
            for (auto it = back.rbegin(); it != back.rend(); ++it) {
                out.route.push_back(*it % width);
                out.route.push_back(*it / width);
            }
            break;
        }
        const std::int32_t x = static_cast<std::int32_t>(e.cell) % width, y = static_cast<std::int32_t>(e.cell) / width;
        const std::int32_t nx[4] = {x, x + 1, x - 1, x};
        const std::int32_t ny[4] = {y - 1, y, y, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width || ny[k] >= height) continue;
            const auto n = static_cast<std::uint32_t>(nx[k] + ny[k] * width);
            if (cost[n] == -1.0f || closed[n]) continue;
            const float ng = g[e.cell] + cost[n];
            if (!(ng < g[n])) continue;
            g[n] = ng;
            parent[n] = static_cast<std::int32_t>(e.cell);
            const auto h = static_cast<float>(std::abs(gx - nx[k]) + std::abs(gy - ny[k]));
            open.push({(h - ng) * w + ng, order++, n});
        }
    }
    return out;
}

// The first seed whose corners are joined, where both searches agree on the route
// length; 0 when they disagree. Found in the first process, which hands the seeds to
// the sides' processes in the environment: a side's first timed call must find the heap
// as the program would, not after searches of its own.
std::uint32_t FindSeed(std::int32_t size) {
    for (std::uint32_t seed = 1;; ++seed) {
        Map m = MakeMap(size, seed);
        const BaselineResult base = BaselineAStar(m, 0, 0, size - 1, size - 1, kWeight);
        if (!(base.cost > 0)) continue;
        corvane::NumberArray result;
        const double n = corvane::FindGridRoute(m.array, result, kWeight, 0, 0, size - 1, size - 1);
        return n * 2 == static_cast<double>(base.route.size()) ? seed : 0;
    }
}

constexpr const char* kSeedsVariable = "GLINTMAZE_BENCH_ROUTE_SEEDS";

void HandSeedsOn(const std::vector<std::int32_t>& sizes) {
    std::string seeds;
    for (const std::int32_t size : sizes) seeds += std::to_string(size) + ":" + std::to_string(FindSeed(size)) + " ";
    setenv(kSeedsVariable, seeds.c_str(), 1);
}

std::uint32_t SeedFor(std::int32_t size) {
    const char* seeds = std::getenv(kSeedsVariable);
    const std::string key = std::to_string(size) + ":";
    const char* at = seeds ? std::strstr(seeds, key.c_str()) : nullptr;
    return at ? static_cast<std::uint32_t>(std::strtoul(at + key.size(), nullptr, 10)) : 0;
}

void Route(bool ours, Map& m, corvane::NumberArray& result) {
    const std::int32_t last = m.width - 1;
    if (ours) {
        benchmark::DoNotOptimize(corvane::FindGridRoute(m.array, result, kWeight, 0, 0, last, last));
    } else {
        BaselineResult r = BaselineAStar(m, 0, 0, last, last, kWeight);
        benchmark::DoNotOptimize(r.route.data());
    }
}

// The resident memory of this process in MB.
double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// One route across a map of the size, corner to corner.
void Side(benchmark::State& state, bool ours) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    const std::uint32_t seed = SeedFor(size);
    if (seed == 0) {
        state.SkipWithError("the two searches disagree on the route length");
        return;
    }
    Map m = MakeMap(size, seed);
    corvane::NumberArray result;
    for (auto _ : state) Route(ours, m, result);
}

// A program's day: one route across a large map, then 20 across a small one; the
// memory the process holds afterwards beyond what it held with the maps made.
void LargeThenSmall(benchmark::State& state, bool ours) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    const std::uint32_t seed = SeedFor(size), smallSeed = SeedFor(kSmall);
    if (seed == 0 || smallSeed == 0) {
        state.SkipWithError("the two searches disagree on the route length");
        return;
    }
    Map large = MakeMap(size, seed), small = MakeMap(kSmall, smallSeed);
    corvane::NumberArray result;
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        Route(ours, large, result);
        for (int i = 0; i < 20; ++i) Route(ours, small, result);
    }
    state.counters["held_MB"] = ResidentMegabytes() - before;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::int32_t> sizes{64, 128, 256, 512, 1024};
    if (!bench_ratios::IsSideProcess(argc, argv)) HandSeedsOn(sizes);
    const std::vector<long> args(sizes.begin(), sizes.end());
    bench_ratios::RegisterPair(
        "grid_route_30pct_blocked", [](benchmark::State& s) { Side(s, true); },
        [](benchmark::State& s) { Side(s, false); }, args, benchmark::kMillisecond);
    bench_ratios::RegisterPair(
        "route_1024_then_20_of_64", [](benchmark::State& s) { LargeThenSmall(s, true); },
        [](benchmark::State& s) { LargeThenSmall(s, false); }, {1024}, benchmark::kMillisecond);
    return bench_ratios::Main(argc, argv, "bench_grid_route",
                              {{"grid_route_30pct_blocked", 1.5, 1.2}, {"route_1024_then_20_of_64", 1.5, 1.5, 4}});
}

// The grid route command against a plain std::priority_queue A* over the same step
// costs, weight and tie order, on random maps with 30% of the cells blocked. Each side
// does its whole job per call: costs from the map, the search, the route written out.
// The two sides run interleaved (bench/support/bench_ratios.h), which prints the ratios.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <random>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/number_array.h"
#include "path/grid_route.h"

namespace {

constexpr double kWeight = 0.5;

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

Map& MapFor(std::int32_t size) {
    static std::map<std::int32_t, Map> maps;
    auto it = maps.find(size);
    if (it != maps.end()) return it->second;
    // The first seed whose corners are joined.
    for (std::uint32_t seed = 1;; ++seed) {
        Map m = MakeMap(size, seed);
        if (BaselineAStar(m, 0, 0, size - 1, size - 1, kWeight).cost > 0)
            return maps.emplace(size, std::move(m)).first->second;
    }
}

// One untimed call before the timed ones on both sides, so that neither is timed on its
// first touch of fresh memory alone.
void BaseSide(benchmark::State& state) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    const Map& m = MapFor(size);
    benchmark::DoNotOptimize(BaselineAStar(m, 0, 0, size - 1, size - 1, kWeight).route.data());
    for (auto _ : state) {
        BaselineResult r = BaselineAStar(m, 0, 0, size - 1, size - 1, kWeight);
        benchmark::DoNotOptimize(r.route.data());
    }
}

void OurSide(benchmark::State& state) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    Map& m = MapFor(size);
    corvane::NumberArray result;
    const double n = corvane::FindGridRoute(m.array, result, kWeight, 0, 0, size - 1, size - 1);
    const BaselineResult base = BaselineAStar(m, 0, 0, size - 1, size - 1, kWeight);
    if (n * 2 != static_cast<double>(base.route.size())) {
        state.SkipWithError("the two searches disagree on the route length");
        return;
    }
    state.counters["route_cells"] = n;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvane::FindGridRoute(m.array, result, kWeight, 0, 0, size - 1, size - 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair("grid_route_30pct_blocked", OurSide, BaseSide, {256, 1024}, benchmark::kMillisecond);
    return bench_ratios::Main(argc, argv, "bench_grid_route", {{"grid_route_30pct_blocked", 1.2}});
}

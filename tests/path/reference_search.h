// Independent searches for checking the planner: the A* rules written plainly (a list
// kept sorted by f with linear search and insertion, a std::map closed set) and a
// textbook Dijkstra, both over step costs derived from a map as the rules say; and the
// process's page-fault count, for checks that storage is kept.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace path_test {

// Minor page faults of this process so far.
inline long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_minflt counts page faults served without I/O. Comparing it before and after a run shows
    // whether the run touched pages it had not touched before.
    return usage.ru_minflt;
}

using Cell = std::pair<std::int32_t, std::int32_t>;

struct Grid {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<double> values;  // x + y * width
    // Row-major, with no bounds check: cell (2, 1) on a width of 5 is values[7].
    double& At(std::int32_t x, std::int32_t y) { return values[static_cast<std::size_t>(x + y * width)]; }
};

// Step cost into each cell: -1 blocked, else value / largest + 1.
inline std::vector<float> StepCosts(const Grid& grid) {
    // Every cell starts blocked. Only values above zero become costs, so zero, negatives and NaN
    // stay -1.
    std::vector<float> cost(grid.values.size(), -1.0f);
    float largest = 0;
    for (std::size_t i = 0; i < grid.values.size(); ++i) {
        double v = grid.values[i];
        if (!(v > 0)) continue;
        // Values beyond float range are clamped to FLT_MAX before the cast. A positive double too
        // small for a float becomes 0 and stays blocked.
        if (v > FLT_MAX) v = FLT_MAX;
        const float f = static_cast<float>(v);
        if (f > 0) {
            cost[i] = f;
            largest = std::max(largest, f);
        }
    }
    // Dividing by the largest value maps costs into (1, 2]: values 2 and 4 give 1.5 and 2. When no
    // cell is open, nothing changes.
    for (float& c : cost)
        if (c > 0) c = c / largest + 1.0f;
    return cost;
}

// The factor is fixed by its bit pattern rather than computed, so every caller gets the identical
// float.
inline float DiagonalFactor() { return std::bit_cast<float>(0x3FB504F4u); }

struct Outcome {
    bool found = false;
    float cost = -1.0f;
    std::vector<Cell> route;  // start first
    std::size_t openCount = 0;
    std::size_t closedCount = 0;
};

inline Outcome ReferenceAStar(const std::vector<float>& cost, std::int32_t width, std::int32_t height,
                              Cell start, Cell goal, float weight, bool diagonals, float diagonalFactor) {
    // Nodes live in one vector and point to their parents by index. Open and closed hold indexes,
    // and a cell that is reached again updates its node in place.
    struct RefNode {
        Cell cell;
        float f, g;
        int parent;
    };
    std::vector<RefNode> nodes;
    std::vector<int> open;  // f from high (front) to low (back)
    std::map<Cell, int> closed;
    // Skips every entry with a strictly higher f and inserts before the first one not above it.
    // Among equal f values the oldest stays nearest the back and is popped first: open [5, 3] plus
    // a new 3 gives [5, new 3, old 3].
    auto insertOpen = [&](int n) {
        std::size_t i = 0;
        while (i < open.size() && nodes[static_cast<std::size_t>(open[i])].f > nodes[static_cast<std::size_t>(n)].f) ++i;
        open.insert(open.begin() + static_cast<std::ptrdiff_t>(i), n);
    };
    // The start gets g and f of 0 and no parent. Its own step cost is never read, so even a
    // blocked start is expanded.
    nodes.push_back({start, 0, 0, -1});
    open.push_back(0);
    const int dx[8] = {-1, 0, 1, 1, -1, -1, 0, 1};
    const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const bool diag[8] = {true, false, true, false, false, true, false, true};
    Outcome out;
    while (!open.empty()) {
        const int c = open.back();
        open.pop_back();
        const Cell cc = nodes[static_cast<std::size_t>(c)].cell;
        // The goal is tested when popped, not when generated. Its route is rebuilt by following
        // parent indexes back to -1, then reversed so the start comes first.
        if (cc == goal) {
            closed[cc] = c;
            out.found = true;
            out.cost = nodes[static_cast<std::size_t>(c)].g;
            for (int n = c; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
                out.route.push_back(nodes[static_cast<std::size_t>(n)].cell);
            std::reverse(out.route.begin(), out.route.end());
            break;
        }
        for (int k = 0; k < 8; ++k) {
            if (diag[k] && !diagonals) continue;
            const Cell nc{cc.first + dx[k], cc.second + dy[k]};
            if (nc.first < 0 || nc.second < 0 || nc.first >= width || nc.second >= height) continue;
            const float step = cost[static_cast<std::size_t>(nc.first + nc.second * width)];
            if (step == -1.0f) continue;
            const float g = nodes[static_cast<std::size_t>(c)].g + (diag[k] ? step * diagonalFactor : step);
            // h is the Manhattan distance even when diagonal moves are allowed.
            const float h = static_cast<float>(std::abs(goal.first - nc.first) + std::abs(goal.second - nc.second));
            // f equals weight * h + (1 - weight) * g. Weight 0 orders by g alone; weight 0.5 with
            // h 4 and g 2 gives 3.
            const float f = (h - g) * weight + g;
            const auto inClosed = closed.find(nc);
            // A closed cell reached more cheaply is reopened with the new parent, g and f. An
            // equal or dearer g is ignored.
            if (inClosed != closed.end()) {
                RefNode& m = nodes[static_cast<std::size_t>(inClosed->second)];
                if (m.g <= g) continue;
                const int id = inClosed->second;
                closed.erase(inClosed);
                m.parent = c;
                m.g = g;
                m.f = f;
                insertOpen(id);
                continue;
            }
            int at = -1;
            // Searches open from the back, the low-f end, for a node on the same cell.
            for (int i = static_cast<int>(open.size()) - 1; i >= 0; --i)
                if (nodes[static_cast<std::size_t>(open[static_cast<std::size_t>(i)])].cell == nc) {
                    at = i;
                    break;
                }
            if (at >= 0) {
                const int id = open[static_cast<std::size_t>(at)];
                RefNode& m = nodes[static_cast<std::size_t>(id)];
                if (m.g <= g) continue;
                open.erase(open.begin() + at);
                m.parent = c;
                m.g = g;
                m.f = f;
                insertOpen(id);
                continue;
            }
            nodes.push_back({nc, f, g, c});
            insertOpen(static_cast<int>(nodes.size()) - 1);
        }
        closed[cc] = c;
    }
    // On success the loop breaks with the rest of open left in place, so both counts describe the
    // state when the goal was reached.
    out.openCount = open.size();
    out.closedCount = closed.size();
    return out;
}

// The cheapest cost from start to goal over 4-connected moves (start cell not
// counted), or -1 when the goal cannot be reached.
inline float DijkstraCost(const std::vector<float>& cost, std::int32_t width, std::int32_t height,
                          Cell start, Cell goal) {
    // Lazy deletion: a cell may be pushed several times, and an entry whose distance is worse than
    // the best recorded is skipped when popped.
    std::vector<float> dist(cost.size(), INFINITY);
    using Entry = std::pair<float, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    const std::int32_t s = start.first + start.second * width;
    dist[static_cast<std::size_t>(s)] = 0;
    queue.push({0.0f, s});
    while (!queue.empty()) {
        const auto [d, i] = queue.top();
        queue.pop();
        if (d > dist[static_cast<std::size_t>(i)]) continue;
        const std::int32_t x = i % width, y = i / width;
        // The goal's distance is final when it is popped. If start equals goal, the answer is 0.
        if (x == goal.first && y == goal.second) return d;
        const std::int32_t nx[4] = {x, x + 1, x - 1, x};
        const std::int32_t ny[4] = {y - 1, y, y, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width || ny[k] >= height) continue;
            const std::int32_t n = nx[k] + ny[k] * width;
            const float step = cost[static_cast<std::size_t>(n)];
            // Only negative costs block. The start's own cost is never added.
            if (step < 0) continue;
            if (d + step < dist[static_cast<std::size_t>(n)]) {
                dist[static_cast<std::size_t>(n)] = d + step;
                queue.push({d + step, n});
            }
        }
    }
    return -1.0f;
}

// A random map: `blocked` of the cells 0 or below, the rest drawn from one of a few
// value styles (few distinct values give many ties of f).
inline Grid RandomGrid(std::mt19937& rng, std::int32_t width, std::int32_t height, double blocked) {
    Grid grid;
    grid.width = width;
    grid.height = height;
    grid.values.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each grid uses one style. Style 0 gives all ones and style 1 only 1 to 3, so f often ties.
    const int style = std::uniform_int_distribution<int>(0, 3)(rng);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& v : grid.values) {
        if (unit(rng) < blocked) {
            // A blocked cell is either 0 or a value in (-5, 0], half of each. Both fail StepCosts'
            // test for values above zero.
            v = unit(rng) < 0.5 ? 0.0 : -unit(rng) * 5;
            continue;
        }
        switch (style) {
            case 0: v = 1; break;
            case 1: v = 1 + std::uniform_int_distribution<int>(0, 2)(rng); break;
            case 2: v = std::uniform_int_distribution<int>(1, 9)(rng); break;
            default: v = 0.001 + unit(rng) * 100; break;
        }
    }
    return grid;
}

}  // namespace path_test

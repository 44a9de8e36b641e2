#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/number_array.h"
#include "path/grid_route.h"
#include "tests/path/reference_search.h"
#include "tests/support/test_support.h"

#if GLINTMAZE_TEST_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

using corvane::FindGridRoute;
using corvane::NumberArray;
using path_test::Cell;

namespace {

NumberArray MapOf(std::int32_t width, std::int32_t height, const std::vector<double>& values) {
    NumberArray a;
    a.Dimension(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) a.At(x, y) = values[static_cast<std::size_t>(x + y * width)];
    return a;
}

std::vector<Cell> RouteIn(const NumberArray& r) {
    std::vector<Cell> route;
    EXPECT_EQ(r.size1, r.size0 > 0 ? 2 : 0);
    for (std::int32_t i = 0; i < r.size0; ++i)
        route.push_back({static_cast<std::int32_t>(r.At(i, 0)), static_cast<std::int32_t>(r.At(i, 1))});
    return route;
}

// A result array that shows whether the command touched it.
NumberArray Untouched() {
    NumberArray r;
    r.Dimension(3);
    r.At(0) = 5;
    r.At(1) = 6;
    r.At(2) = 7;
    return r;
}

bool IsUntouched(const NumberArray& r) {
    return r.size0 == 3 && r.size1 == 0 && r.At(0) == 5 && r.At(1) == 6 && r.At(2) == 7;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(FindGridRoute, WorkedExamples) {
    NumberArray row = MapOf(3, 1, {1, 1, 1});
    NumberArray r;
    EXPECT_EQ(FindGridRoute(row, r, 0.5, 0, 0, 2, 0), 3);
    EXPECT_EQ(RouteIn(r), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));

    NumberArray square = MapOf(2, 2, {1, 1, 1, 1});
    EXPECT_EQ(FindGridRoute(square, r, 0.5, 0, 0, 1, 1), 3);
    EXPECT_EQ(RouteIn(r), (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}}));

    // Coordinates truncate toward zero: (2.9, -0.5) is (2, 0).
    EXPECT_EQ(FindGridRoute(row, r, 0.5, 2.9, -0.5, 0, 0), 3);
    EXPECT_EQ(RouteIn(r), (std::vector<Cell>{{2, 0}, {1, 0}, {0, 0}}));
}

TEST(FindGridRoute, BadSettingsLeaveTheResultAlone) {
    NumberArray ones = MapOf(4, 3, std::vector<double>(12, 1.0));
    NumberArray zeros = MapOf(4, 3, std::vector<double>(12, 0.0));
    NumberArray single = MapOf(1, 1, {1});
    NumberArray oneDim;
    oneDim.Dimension(5);
    for (int i = 0; i < 5; ++i) oneDim.At(i) = 1;
    NumberArray none;
    struct Case {
        const char* name;
        NumberArray* map;
        double sx, sy, gx, gy;
    };
    const Case cases[] = {
        {"1 x 1 map", &single, 0, 0, 0, 0},
        {"one-dimensional map", &oneDim, 0, 0, 4, 0},
        {"never dimensioned", &none, 0, 0, 1, 0},
        {"start equals goal", &ones, 1, 1, 1.7, 1.2},
        {"start x at width", &ones, 4, 0, 0, 0},
        {"goal y below 0", &ones, 0, 0, 0, -1},
        {"start beyond int32", &ones, 4294967296.0, 0, 1, 1},
        {"goal beyond int32", &ones, 0, 0, 1, -3e9},
        {"NaN coordinate", &ones, kNaN, 0, 1, 1},
        {"no value above 0", &zeros, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        NumberArray r = Untouched();
        EXPECT_EQ(FindGridRoute(*c.map, r, 0.5, c.sx, c.sy, c.gx, c.gy), 0) << c.name;
        EXPECT_TRUE(IsUntouched(r)) << c.name;
    }
}

TEST(FindGridRoute, NoRouteEmptiesTheResult) {
    // A wall down column 1, and separately a blocked goal.
    NumberArray walled = MapOf(3, 3, {1, 0, 1, 1, -2, 1, 1, 0, 1});
    NumberArray blockedGoal = MapOf(3, 1, {1, 1, 0});
    for (NumberArray* map : {&walled, &blockedGoal}) {
        NumberArray r = Untouched();
        EXPECT_EQ(FindGridRoute(*map, r, 0.5, 0, 0, 2, 0), 0);
        EXPECT_EQ(r.size0, 0);
        EXPECT_EQ(r.size1, 0);
    }
}

TEST(FindGridRoute, BlockedStartIsLeft) {
    NumberArray map = MapOf(4, 1, {0, 1, 1, 1});
    NumberArray r;
    EXPECT_EQ(FindGridRoute(map, r, 0.5, 0, 0, 3, 0), 4);
    EXPECT_EQ(RouteIn(r), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(FindGridRoute, OutOfRangeWeightsActAsTheirBounds) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        const path_test::Grid grid = path_test::RandomGrid(rng, 9, 7, 0.25);
        NumberArray map = MapOf(9, 7, grid.values);
        struct Pair {
            double given, bound;
        };
        for (const Pair p : {Pair{-3, 0}, Pair{7, 1}, Pair{kNaN, 0}, Pair{-kNaN, 0},
                             Pair{std::numeric_limits<double>::infinity(), 1}}) {
            NumberArray a, b;
            const double na = FindGridRoute(map, a, p.given, 0, 0, 8, 6);
            const double nb = FindGridRoute(map, b, p.bound, 0, 0, 8, 6);
            EXPECT_EQ(na, nb);
            EXPECT_EQ(RouteIn(a), RouteIn(b));
        }
    }
}

TEST(FindGridRoute, WeightOneStillGetsAroundAWall) {
    // A wall across x = 3 with one gap at the bottom; the goal lies straight ahead.
    const std::int32_t w = 7, h = 6;
    std::vector<double> values(w * h, 1.0);
    for (std::int32_t y = 0; y < h - 1; ++y) values[static_cast<std::size_t>(3 + y * w)] = 0;
    NumberArray map = MapOf(w, h, values);
    NumberArray r;
    const double n = FindGridRoute(map, r, 1, 0, 0, 6, 0);
    ASSERT_GT(n, 0);
    const std::vector<Cell> route = RouteIn(r);
    EXPECT_EQ(route.front(), (Cell{0, 0}));
    EXPECT_EQ(route.back(), (Cell{6, 0}));
    EXPECT_NE(std::find(route.begin(), route.end(), Cell{3, h - 1}), route.end());
}

TEST(FindGridRoute, LongRouteIntoTheMapArrayItself) {
    // A 40-cell row, and the map array used as the result array too.
    NumberArray map = MapOf(40, 1, std::vector<double>(40, 3.0));
    const double n = FindGridRoute(map, map, 0.5, 39, 0, 0, 0);
    ASSERT_EQ(n, 40);
    ASSERT_EQ(map.size0, 40);
    for (std::int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(map.At(i, 0), 39 - i);
        EXPECT_EQ(map.At(i, 1), 0);
    }
}

// Random maps through the command against the rules written plainly.
TEST(FindGridRouteModel, RandomGridsMatchTheReferenceSearch) {
    std::mt19937 rng(99);
    const double weights[] = {0.0, 0.5, 1.0, 0.3, 0.9};
    for (int round = 0; round < 150; ++round) {
        const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 20)(rng);
        const std::int32_t height = std::uniform_int_distribution<std::int32_t>(1, 14)(rng);
        const path_test::Grid grid = path_test::RandomGrid(rng, width, height, std::uniform_real_distribution<double>(0, 0.4)(rng));
        NumberArray map = MapOf(width, height, grid.values);
        const Cell start{std::uniform_int_distribution<std::int32_t>(0, width - 1)(rng),
                         std::uniform_int_distribution<std::int32_t>(0, height - 1)(rng)};
        const Cell goal{std::uniform_int_distribution<std::int32_t>(0, width - 1)(rng),
                        std::uniform_int_distribution<std::int32_t>(0, height - 1)(rng)};
        const double weight = weights[round % 5];
        SCOPED_TRACE(testing::Message() << "round " << round << " " << width << "x" << height << " w " << weight);
        const std::vector<float> costs = path_test::StepCosts(grid);
        const bool anyWalkable = *std::max_element(costs.begin(), costs.end()) > 0;

        NumberArray r = Untouched();
        const double n = FindGridRoute(map, r, weight, start.first, start.second, goal.first, goal.second);
        if (start == goal || !anyWalkable) {
            EXPECT_EQ(n, 0);
            EXPECT_TRUE(IsUntouched(r));
            continue;
        }
        const path_test::Outcome ref = path_test::ReferenceAStar(costs, width, height, start, goal,
                                                                 static_cast<float>(weight), false, 1.0f);
        EXPECT_EQ(n, static_cast<double>(ref.route.size()));
        EXPECT_EQ(RouteIn(r), ref.route);
    }
}

// A route over a map the size of the ones before finds its storage already in memory:
// a call over a 256 x 256 map faults in hardly a page (it faulted in every array
// afresh, about 140 pages, when each call mapped its own). The second call still clears
// the part of the per-cell table the first never touched, hence the third is counted.
// Under AddressSanitizer the sanitizer's allocator, not the program's, serves the blocks.
TEST(FindGridRouteStorage, ALaterRouteOverTheSameSizeFaultsInHardlyAPage) {
    std::mt19937 rng(7);
    const path_test::Grid grid = path_test::RandomGrid(rng, 256, 256, 0.3);
    NumberArray map = MapOf(256, 256, grid.values);
    map.At(0, 0) = 1;
    map.At(255, 255) = 1;
    NumberArray r;
    const double first = FindGridRoute(map, r, 0.5, 0, 0, 255, 255);
    EXPECT_EQ(FindGridRoute(map, r, 0.5, 0, 0, 255, 255), first);
    const long before = path_test::MinorFaults();
    const double third = FindGridRoute(map, r, 0.5, 0, 0, 255, 255);
    const long faults = path_test::MinorFaults() - before;
    EXPECT_EQ(third, first);
    if (!GLINTMAZE_TEST_UNDER_ASAN) {
        EXPECT_LT(faults, 16);
    }
}

#if !GLINTMAZE_TEST_UNDER_ASAN
// The pages a route over a 250 x 250 map writes, in a child process, where every page it
// writes faults (a fresh page, or a copy of one the parent had). Its search is shut in
// the map's first 20 rows (5,000 of 62,500 cells) and ends without a route.
int PagesOfAShutInRoute() {
    std::vector<double> values(250 * 250, 1.0);
    for (std::int32_t x = 0; x < 250; ++x) values[static_cast<std::size_t>(x + 20 * 250)] = 0;
    NumberArray map = MapOf(250, 250, values);
    NumberArray r;
    const long before = path_test::MinorFaults();
    if (FindGridRoute(map, r, 0.5, 0, 0, 249, 249) != 0) return 255;
    return static_cast<int>(std::min<long>(path_test::MinorFaults() - before, 254));
}

// The route writes its cost grid (61 pages), its nodes and the rows of the per-cell
// table it reached: about 145 pages. It wrote 233 when the table held a copy of each
// node's cost and was swept whole as the search ended.
TEST(FindGridRouteStorage, AShutInRouteWritesOnlyThePagesItUses) {
    EXPECT_EXIT(std::exit(PagesOfAShutInRoute() < 185 ? 0 : 1), testing::ExitedWithCode(0), "");
}
#endif

// A route over a large map gives its storage back when it ends: a program that once
// searched a 1024 x 1024 map does not hold the search's tens of megabytes until it
// exits (small routes after it included).
TEST(FindGridRouteStorage, ALargeRouteGivesItsStorageBack) {
    std::mt19937 rng(1);
    const path_test::Grid grid = path_test::RandomGrid(rng, 1024, 1024, 0.2);
    NumberArray map = MapOf(1024, 1024, grid.values);
    map.At(0, 0) = 1;
    map.At(1023, 1023) = 1;
    const path_test::Grid smallGrid = path_test::RandomGrid(rng, 64, 64, 0.2);
    NumberArray small = MapOf(64, 64, smallGrid.values);
    small.At(0, 0) = 1;
    small.At(63, 63) = 1;
    NumberArray r;
    const std::size_t before = glintmaze_test::ResidentBytes();
    ASSERT_GT(FindGridRoute(map, r, 0.5, 0, 0, 1023, 1023), 0);
    for (int i = 0; i < 20; ++i) FindGridRoute(small, r, 0.5, 0, 0, 63, 63);
    // The sanitizer holds freed blocks back for a while, and keeps their shadow.
#if GLINTMAZE_TEST_UNDER_ASAN
    __sanitizer_purge_allocator();
#endif
    const std::size_t after = glintmaze_test::ResidentBytes();
    const std::size_t held = after > before ? after - before : 0;
    EXPECT_LT(held, (GLINTMAZE_TEST_UNDER_ASAN ? 24 : 6) * (std::size_t{1} << 20));
}

// Storage kept from earlier routes (other maps of the same size, larger and smaller
// maps in between) changes no later route: each matches the plain search.
TEST(FindGridRouteStorage, KeptStorageChangesNoLaterRoute) {
    std::mt19937 rng(31);
    const std::int32_t sizes[][2] = {{150, 120}, {150, 120}, {300, 90}, {150, 120}, {40, 30}, {150, 120}, {300, 90}};
    for (int round = 0; round < 7; ++round) {
        const std::int32_t width = sizes[round][0], height = sizes[round][1];
        SCOPED_TRACE(testing::Message() << "round " << round << " " << width << "x" << height);
        const path_test::Grid grid = path_test::RandomGrid(rng, width, height, 0.25);
        NumberArray map = MapOf(width, height, grid.values);
        const Cell start{round % 3, round % 5};
        const Cell goal{width - 1 - round, height - 1 - 2 * round};
        map.At(start.first, start.second) = 1;
        map.At(goal.first, goal.second) = 1;
        path_test::Grid walkable = grid;
        walkable.values[static_cast<std::size_t>(start.first + start.second * width)] = 1;
        walkable.values[static_cast<std::size_t>(goal.first + goal.second * width)] = 1;
        const std::vector<float> costs = path_test::StepCosts(walkable);
        const path_test::Outcome ref = path_test::ReferenceAStar(costs, width, height, start, goal, 0.5f, false, 1.0f);
        NumberArray r;
        const double n = FindGridRoute(map, r, 0.5, start.first, start.second, goal.first, goal.second);
        EXPECT_EQ(n, static_cast<double>(ref.route.size()));
        EXPECT_EQ(RouteIn(r), ref.route);
    }
}

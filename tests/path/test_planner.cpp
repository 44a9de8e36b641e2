/*
 * Drives AStarPlanner through Initialize, BeginSearch, Search and EndSearch on small hand-built
 * grids and on random ones. It compares routes, costs and open and closed counts with the
 * reference searches from reference_search.h, in some tests bit for bit. ParamsFor turns a Grid
 * into PlannerParams that point at the grid's own values, so each grid must outlive the searches
 * that use it. Plan runs the calls in their required order and expects each to succeed, and
 * Collect reads the answer back through parent links. Cells holding 0 or less, or a value too
 * small to survive conversion to float, act as blocked.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/test_support.h"
#include "path/astar_planner.h"
#include "tests/path/reference_search.h"

using corvane::AStarPlanner;
using corvane::PlannerParams;
using path_test::Cell;
using path_test::Grid;
using path_test::Outcome;

namespace {

// Sets only the fields these tests vary; hashBits stays at 8 and the rest keep their
// value-initialized defaults until a test overwrites them. map borrows grid.values, so the params
// are only usable while that grid lives.
PlannerParams ParamsFor(const Grid& grid, Cell start, Cell goal, float weight, bool diagonals = false,
                        bool diagonalFactor = true) {
    PlannerParams p{};
    p.startX = start.first;
    p.startY = start.second;
    p.goalX = goal.first;
    p.goalY = goal.second;
    p.useDiagonalFactor = diagonalFactor ? 1 : 0;
    p.allowDiagonals = diagonals ? 1 : 0;
    p.hashBits = 8;
    p.weight = weight;
    p.width = grid.width;
    p.height = grid.height;
    p.map = grid.values.data();
    return p;
}

// Follows parent from the goal node and inserts each cell at the front, so route runs from start
// to goal. With no result the route stays empty and found is false, but cost is still read (a
// failed search expects -1).
Outcome Collect(const AStarPlanner& planner) {
    Outcome out;
    out.found = planner.Result() != nullptr;
    out.cost = planner.GetPathCost();
    for (const corvane::Node* n = planner.Result(); n != nullptr; n = n->parent) out.route.insert(out.route.begin(), {n->x, n->y});
    out.openCount = planner.GetOpenCount();
    out.closedCount = planner.GetClosedCount();
    return out;
}

// Initialize must come before BeginSearch, and Search is expected to finish in this one call; the
// answer is read only once IsFinished holds.
Outcome Plan(AStarPlanner& planner, const PlannerParams& p) {
    EXPECT_TRUE(planner.Initialize(p));
    planner.BeginSearch();
    EXPECT_TRUE(planner.Search());
    EXPECT_TRUE(planner.IsFinished());
    return Collect(planner);
}

// Fills all width * height cells with one value.
Grid Filled(std::int32_t width, std::int32_t height, double value) {
    Grid g;
    g.width = width;
    g.height = height;
    g.values.assign(static_cast<std::size_t>(width * height), value);
    return g;
}

}  // namespace

// Each of the two steps costs 2 on a map of ones, giving 4. GetPathNodeCount counts the start cell
// too, and SearchCount is 1 after one search.
TEST(AStarPlanner, ThreeCellRowCostsTwoPerStep) {
    const Grid grid = Filled(3, 1, 1.0);
    AStarPlanner planner;
    const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {2, 0}, 0.5f));
    EXPECT_EQ(out.route, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(out.cost, 4.0f);
    EXPECT_EQ(planner.GetPathNodeCount(), 3u);
    EXPECT_EQ(planner.SearchCount(), 1u);
}

// (1, 0) and (0, 1) are both one step from the start with equal f, so the route through (1, 0)
// shows which of the tied nodes leaves first.
TEST(AStarPlanner, EqualCostsLeaveOlderNodesFirst) {
    const Grid grid = Filled(2, 2, 1.0);
    AStarPlanner planner;
    const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {1, 1}, 0.5f));
    EXPECT_EQ(out.route, (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}}));
    // (0, 1) (f 1.5) leaves before the goal (f 2), and finds the goal no cheaper.
    EXPECT_EQ(out.openCount, 0u);
    // All four cells end up closed and nothing is left open.
    EXPECT_EQ(out.closedCount, 4u);
}

// factor comes from a fixed bit pattern, and the assert only places it above sqrt(2) as a double.
// The diagonal cost must equal exactly 2 times it, so a differently rounded factor would fail.
TEST(AStarPlanner, DiagonalStepsUseTheFactorsExactBits) {
    // The two cells beside the diagonal are blocked: the move is allowed all the same.
    Grid grid = Filled(2, 2, 1.0);
    // A value of 0 and a negative value both block a cell.
    grid.At(1, 0) = 0;
    grid.At(0, 1) = -1;
    const float factor = std::bit_cast<float>(0x3FB504F4u);
    ASSERT_GT(factor, static_cast<float>(std::sqrt(2.0)));
    {
        AStarPlanner planner;
        const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {1, 1}, 0.5f, true, true));
        EXPECT_EQ(out.route, (std::vector<Cell>{{0, 0}, {1, 1}}));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(out.cost), std::bit_cast<std::uint32_t>(2.0f * factor));
    }
    {
        AStarPlanner planner;
        // With the diagonal factor off, a diagonal step costs the same 2 as a straight one.
        const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {1, 1}, 0.5f, true, false));
        EXPECT_EQ(out.cost, 2.0f);
    }
    {
        AStarPlanner planner;  // 4-connected: walled off
        const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {1, 1}, 0.5f, false, true));
        EXPECT_FALSE(out.found);
        // A failed search reports a cost of -1 and no path nodes.
        EXPECT_EQ(out.cost, -1.0f);
        EXPECT_EQ(planner.GetPathNodeCount(), 0u);
    }
}

// A blocked start is still expanded, so its neighbours are reached. A blocked goal is never
// entered, so the second search closes each of the other eight cells and empties the open list.
TEST(AStarPlanner, BlockedStartIsLeftButABlockedGoalIsNeverReached) {
    Grid grid = Filled(3, 3, 2.0);
    grid.At(0, 0) = 0;
    AStarPlanner planner;
    Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {2, 2}, 0.5f));
    EXPECT_TRUE(out.found);
    EXPECT_EQ(out.cost, 8.0f);  // four steps of 2 / 2 + 1
    // EndSearch comes first, then Plan initializes the same planner again with a new map.
    planner.EndSearch();
    grid = Filled(3, 3, 2.0);
    grid.At(2, 2) = -4;
    out = Plan(planner, ParamsFor(grid, {0, 0}, {2, 2}, 0.5f));
    EXPECT_FALSE(out.found);
    EXPECT_EQ(out.openCount, 0u);
    EXPECT_EQ(out.closedCount, 8u);
}

// Each bad setting must make Initialize return false, and the calls after it must still run:
// Search returns true and no result appears.
TEST(AStarPlanner, InitializeRefusesBadSettings) {
    const Grid ones = Filled(4, 3, 1.0);
    const Grid empty = Filled(4, 3, 0.0);
    Grid nan = Filled(4, 3, std::numeric_limits<double>::quiet_NaN());
    struct Case {
        const char* name;
        PlannerParams p;
    };
    auto with = [&](const Grid& g, Cell s, Cell e) { return ParamsFor(g, s, e, 0.5f); };
    std::vector<Case> cases = {
        {"start x below 0", with(ones, {-1, 0}, {1, 1})},
        {"start x at width", with(ones, {4, 0}, {1, 1})},
        {"goal y at height", with(ones, {0, 0}, {1, 3})},
        {"goal y below 0", with(ones, {0, 0}, {1, -1})},
        {"start equals goal", with(ones, {2, 1}, {2, 1})},
        {"nothing above 0", with(empty, {0, 0}, {3, 2})},
        {"only NaN", with(nan, {0, 0}, {3, 2})},
        {"INT32_MIN start", with(ones, {INT32_MIN, 0}, {1, 1})},
    };
    PlannerParams huge = with(ones, {0, 0}, {1, 1});
    huge.width = 70000;
    huge.height = 70000;  // 4.9e9 cells: more than a pool can count
    cases.push_back({"cells above 2^32", huge});
    PlannerParams noMap = with(ones, {0, 0}, {1, 1});
    noMap.map = nullptr;
    cases.push_back({"no map", noMap});
    for (const Case& c : cases) {
        AStarPlanner planner;
        EXPECT_FALSE(planner.Initialize(c.p)) << c.name;
        planner.BeginSearch();
        EXPECT_TRUE(planner.Search()) << c.name;
        EXPECT_EQ(planner.Result(), nullptr) << c.name;
        planner.EndSearch();
    }
}

// A refused Initialize does not fall back to the earlier good map; the search that follows finds
// nothing.
TEST(AStarPlanner, FailedInitializeAfterAGoodOneLeavesNoSearchableMap) {
    const Grid ones = Filled(4, 3, 1.0);
    const Grid empty = Filled(4, 3, 0.0);
    AStarPlanner planner;
    ASSERT_TRUE(planner.Initialize(ParamsFor(ones, {0, 0}, {3, 2}, 0.5f)));
    EXPECT_FALSE(planner.Initialize(ParamsFor(empty, {0, 0}, {3, 2}, 0.5f)));
    planner.BeginSearch();
    planner.Search();
    EXPECT_EQ(planner.Result(), nullptr);
}

TEST(AStarPlanner, WeightIsClampedToZeroToOne) {
    Grid grid = Filled(5, 4, 1.0);
    std::mt19937 rng(3);
    // Step values from 1 to 9 make the route depend on the weight, so a wrongly clamped weight
    // shows up as a route that differs from the reference.
    for (double& v : grid.values) v = std::uniform_int_distribution<int>(1, 9)(rng);
    struct Case {
        float given, used;
    };
    // A weight below 0 becomes 0, one above 1 becomes 1, NaN becomes 0, and a weight already in
    // range is kept; Params reports the stored value.
    for (const Case c : {Case{-3, 0}, Case{7, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{0.25f, 0.25f}}) {
        AStarPlanner planner;
        const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {4, 3}, c.given));
        EXPECT_EQ(planner.Params().weight, c.used);
        const Outcome expected = path_test::ReferenceAStar(path_test::StepCosts(grid), 5, 4, {0, 0}, {4, 3}, c.used, false, 1.4142137f);
        EXPECT_EQ(out.route, expected.route) << c.given;
    }
}

// Repeats one search on the same planner and map; each repeat must give the same route, cost and
// counts, so no state may carry over from the earlier search.
TEST(AStarPlanner, RepeatedSearchesGiveTheSameAnswer) {
    std::mt19937 rng(11);
    const Grid grid = path_test::RandomGrid(rng, 12, 9, 0.2);
    AStarPlanner planner;
    const PlannerParams p = ParamsFor(grid, {0, 0}, {11, 8}, 0.5f);
    const Outcome first = Plan(planner, p);
    // EndSearch empties both lists and drops the result.
    planner.EndSearch();
    EXPECT_EQ(planner.GetOpenCount(), 0u);
    EXPECT_EQ(planner.GetClosedCount(), 0u);
    EXPECT_EQ(planner.Result(), nullptr);
    for (int round = 0; round < 3; ++round) {
        // The second round starts again without ending the search first.
        planner.BeginSearch();
        planner.Search();
        const Outcome again = Collect(planner);
        EXPECT_EQ(again.route, first.route);
        EXPECT_EQ(again.cost, first.cost);
        EXPECT_EQ(again.openCount, first.openCount);
        EXPECT_EQ(again.closedCount, first.closedCount);
        if (round != 1) planner.EndSearch();
    }
    // A new map on the same planner.
    const Grid other = path_test::RandomGrid(rng, 7, 15, 0.1);
    // Plan initializes the used planner with a map of a different shape and searches from the far
    // corner back to the origin.
    const Outcome next = Plan(planner, ParamsFor(other, {6, 14}, {0, 0}, 0.5f));
    const Outcome expected =
        path_test::ReferenceAStar(path_test::StepCosts(other), 7, 15, {6, 14}, {0, 0}, 0.5f, false, 1.4142137f);
    EXPECT_EQ(next.route, expected.route);
}

TEST(AStarPlanner, InfiniteAndHugeValuesGiveFiniteCosts) {
    // Infinity, 1e300 and DBL_MAX all lie beyond float range, and none may turn into an infinite
    // cost.
    Grid grid = Filled(4, 1, std::numeric_limits<double>::infinity());
    grid.At(1, 0) = 1e300;
    grid.At(2, 0) = DBL_MAX;
    AStarPlanner planner;
    Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {3, 0}, 0.5f));
    EXPECT_EQ(out.cost, 6.0f);  // every value clamps to the largest float: 3 steps of 2
    grid = Filled(3, 3, 1e-50);  // below the smallest float: blocked after conversion
    // Every cell converts to 0, so nothing is walkable and Initialize refuses the map.
    EXPECT_FALSE(planner.Initialize(ParamsFor(grid, {0, 0}, {2, 2}, 0.5f)));
    grid.At(0, 0) = grid.At(1, 0) = grid.At(2, 0) = 5e-40;  // a denormal float: walkable
    grid.At(2, 1) = grid.At(2, 2) = 1;
    // Only the top row and the right column are walkable now, so the one route runs along them.
    out = Plan(planner, ParamsFor(grid, {0, 0}, {2, 2}, 0.5f));
    EXPECT_EQ(out.route, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
}

// A limit of 3 on either the node pool or the open list stops a 6x6 search long before the far
// corner. Search still reports that it ended, with no result, and a second search after EndSearch
// behaves the same.
TEST(AStarPlanner, SmallPoolOrOpenListEndsTheSearchWithoutRoute) {
    const Grid grid = Filled(6, 6, 1.0);
    for (int which = 0; which < 2; ++which) {
        AStarPlanner planner;
        PlannerParams p = ParamsFor(grid, {0, 0}, {5, 5}, 0.5f);
        (which == 0 ? p.poolSize : p.openCapacity) = 3;
        ASSERT_TRUE(planner.Initialize(p));
        for (int round = 0; round < 2; ++round) {
            planner.BeginSearch();
            EXPECT_TRUE(planner.Search());
            EXPECT_EQ(planner.Result(), nullptr);
            if (which == 0) {
                // With the pool at 3, the nodes in both lists together never exceed the pool.
                EXPECT_LE(planner.GetOpenCount() + planner.GetClosedCount(), 3u);
            }
            planner.EndSearch();
            EXPECT_EQ(planner.GetOpenCount() + planner.GetClosedCount(), 0u);
        }
    }
}

#if !GLINTMAZE_TEST_UNDER_ASAN
// Caps the address space, then gives each case more to allocate than is left. Answers
// 100 plus a bit for every case that did not fail cleanly.
int TryInitializeWithoutMemory() {
    rlimit limit{};
    // Limits the process's address space to 2^31 bytes.
    limit.rlim_cur = limit.rlim_max = 1ull << 31;
    setrlimit(RLIMIT_AS, &limit);
    const Grid grid = Filled(4, 4, 1.0);
    struct Case {
        std::int32_t width, height;
        std::uint32_t pool, open;
    };
    const Case cases[] = {{40000, 40000, 0, 0},    // cost grid
                          {4, 4, 0xFFFFFFF0u, 0},  // node pool
                          {4, 4, 0, 0xFFFFFFF0u}}; // open list
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        PlannerParams p = ParamsFor(grid, {0, 0}, {3, 3}, 0.5f);
        p.width = cases[i].width;
        p.height = cases[i].height;
        p.poolSize = cases[i].pool;
        p.openCapacity = cases[i].open;
        AStarPlanner planner;
        const bool ok = planner.Initialize(p);
        planner.BeginSearch();
        planner.Search();
        // Bit i marks case i as not failing cleanly: Initialize accepted it, or a route came out
        // anyway.
        if (ok || planner.Result() != nullptr) failures |= 1 << i;
    }
    return 100 + failures;
}

TEST(AStarPlannerDeathTest, FailedAllocationFailsInitialize) {
    // EXPECT_EXIT runs this in a child process, so the address limit never reaches the other
    // tests; exit code 100 means no bit was set.
    EXPECT_EXIT(std::exit(TryInitializeWithoutMemory()), testing::ExitedWithCode(100), "");
}
#endif

// The open list compares f values through FloatSortKey, as integers: every float must keep
// its place, -0 and +0 alike (a route's f is never negative, but the keys do not rely on it).
TEST(OpenListKeys, FloatSortKeyOrdersAsTheFloatsDo) {
    // Covers both infinities, the largest and smallest normal and denormal magnitudes and both
    // zeros. Every ordered pair is checked for < and for ==, so -0 and +0 must map to one key.
    const float values[] = {-INFINITY, -FLT_MAX, -1.5f,   -FLT_MIN, -FLT_TRUE_MIN, -0.0f,   0.0f,
                            FLT_TRUE_MIN, FLT_MIN, 1.0f, 1.4142137f, 2.0f,         FLT_MAX, INFINITY};
    for (const float a : values) {
        for (const float b : values) {
            EXPECT_EQ(corvane::FloatSortKey(a) < corvane::FloatSortKey(b), a < b) << a << " against " << b;
            EXPECT_EQ(corvane::FloatSortKey(a) == corvane::FloatSortKey(b), a == b) << a << " against " << b;
        }
    }
}

// Random maps: the planner against the rules written plainly, and against Dijkstra.
TEST(AStarPlannerModel, RandomGridsMatchTheReferenceSearches) {
    // A fixed seed keeps the 240 random maps the same on every run.
    std::mt19937 rng(2026);
    const float weights[] = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.6f};
    int routes = 0;
    for (int round = 0; round < 240; ++round) {
        const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 22)(rng);
        const std::int32_t height = std::uniform_int_distribution<std::int32_t>(1, 16)(rng);
        // A one-cell map cannot hold a start and a different goal.
        if (width * height < 2) continue;
        const double blocked = std::uniform_real_distribution<double>(0.0, 0.45)(rng);
        const Grid grid = path_test::RandomGrid(rng, width, height, blocked);
        const std::vector<float> costs = path_test::StepCosts(grid);
        if (*std::max_element(costs.begin(), costs.end()) < 0) continue;
        auto cell = [&] {
            return Cell{std::uniform_int_distribution<std::int32_t>(0, width - 1)(rng),
                        std::uniform_int_distribution<std::int32_t>(0, height - 1)(rng)};
        };
        const Cell start = cell();
        Cell goal = cell();
        if (goal == start) continue;
        // Since 3 divides 6, diagonal rounds always fall where round % 6 is 2 or 5, so diagonals
        // are tried only with weights 1.0 and 0.6.
        const float weight = weights[round % 6];
        const bool diagonals = round % 3 == 2;
        SCOPED_TRACE(testing::Message() << "round " << round << " " << width << "x" << height << " w " << weight
                                        << " diagonals " << diagonals);

        AStarPlanner planner;
        const Outcome out = Plan(planner, ParamsFor(grid, start, goal, weight, diagonals));
        const Outcome ref = path_test::ReferenceAStar(costs, width, height, start, goal, weight, diagonals,
                                                      path_test::DiagonalFactor());
        ASSERT_EQ(out.found, ref.found);
        ASSERT_EQ(out.route, ref.route);
        // Costs are compared by bit pattern, so any rounding difference from the reference fails.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out.cost), std::bit_cast<std::uint32_t>(ref.cost));
        ASSERT_EQ(out.openCount, ref.openCount);
        ASSERT_EQ(out.closedCount, ref.closedCount);
        // The Dijkstra check covers 4-connected moves only, so diagonal rounds stop after the
        // model comparison.
        if (diagonals) continue;

        const float best = path_test::DijkstraCost(costs, width, height, start, goal);
        // DijkstraCost answers below 0 when the goal cannot be reached.
        ASSERT_EQ(out.found, best >= 0);
        if (!out.found) continue;
        ++routes;
        // The route: 4-connected steps through walkable cells, costing what was reported.
        float sum = 0;
        for (std::size_t i = 1; i < out.route.size(); ++i) {
            const Cell a = out.route[i - 1], b = out.route[i];
            ASSERT_EQ(std::abs(a.first - b.first) + std::abs(a.second - b.second), 1);
            // Each step costs the value of the cell it enters; the start cell adds nothing.
            const float step = costs[static_cast<std::size_t>(b.first + b.second * width)];
            ASSERT_GT(step, 0);
            sum += step;
        }
        ASSERT_EQ(sum, out.cost);
        // A weighted search may be worse than the best route but never better. At weight 0 it must
        // be optimal, and at 0.5 within a relative 1e-5 of the best.
        ASSERT_GE(out.cost, best);
        if (weight == 0.0f) {
            ASSERT_EQ(out.cost, best);
        }
        if (weight == 0.5f) {
            ASSERT_LE(out.cost, best * (1 + 1e-5f));
        }
    }
    EXPECT_GT(routes, 60);  // the comparison above ran on enough real routes
}

// The cell table takes two bytes a cell up to a pool of 65,535 nodes and four past it.
// Ordered by g alone, a search across an open map takes nearly every node of the pool
// and looks at the cells of the last ones again: a mark that did not fit would lose its
// node, and the search would run out of nodes without a route.
TEST(AStarPlannerModel, CellMarksHoldEveryNodeOnEitherSideOfTwoBytes) {
    // 257x255 is 65,535 cells and 256x256 is 65,536, one on each side of what two bytes hold.
    for (const auto& [width, height] : {std::pair{257, 255}, std::pair{256, 256}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const Grid grid = Filled(width, height, 1.0);
        const Cell goal{width - 1, height - 1};
        AStarPlanner planner;
        // Weight 0 orders the open list by g alone, which makes the search take nearly the whole
        // pool.
        const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, goal, 0.0f));
        const Outcome ref = path_test::ReferenceAStar(path_test::StepCosts(grid), width, height, {0, 0}, goal, 0.0f,
                                                      false, path_test::DiagonalFactor());
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.route, ref.route);
        EXPECT_EQ(out.closedCount, ref.closedCount);
        // For 257x255 this needs more than 65535 - 514 = 65021 closed nodes.
        EXPECT_GT(out.closedCount, static_cast<std::uint32_t>(width * height) - 2u * static_cast<std::uint32_t>(width));
    }
}

// A map large enough that the per-cell table and the node pool live in mapped blocks:
// the route against Dijkstra, and searches repeated on the same planner (after a search
// over most of the map and after a short one) must find their cell table clean again.
TEST(AStarPlannerModel, LargeMapMatchesDijkstraAndRepeats) {
    // The first of a few seeds whose corners are joined.
    Grid grid;
    std::vector<float> costs;
    float best = -1;
    // Tries seeds 512 to 531 and keeps the first map in which Dijkstra reaches the far corner.
    for (std::uint32_t seed = 512; seed < 532 && best < 0; ++seed) {
        std::mt19937 rng(seed);
        grid = path_test::RandomGrid(rng, 512, 512, 0.2);
        // The first four cells of the top row and the goal are made walkable, so the start is open
        // and the later search from (0, 0) to (3, 0) has a straight route.
        grid.At(0, 0) = grid.At(1, 0) = grid.At(2, 0) = grid.At(3, 0) = 1;
        grid.At(511, 511) = 1;
        costs = path_test::StepCosts(grid);
        best = path_test::DijkstraCost(costs, 512, 512, {0, 0}, {511, 511});
    }
    ASSERT_GT(best, 0);

    AStarPlanner planner;
    const Outcome out = Plan(planner, ParamsFor(grid, {0, 0}, {511, 511}, 0.0f));
    ASSERT_TRUE(out.found);
    // At weight 0 the cost must equal Dijkstra's best exactly.
    EXPECT_EQ(out.cost, best);
    float sum = 0;
    for (std::size_t i = 1; i < out.route.size(); ++i) {
        const Cell a = out.route[i - 1], b = out.route[i];
        ASSERT_EQ(std::abs(a.first - b.first) + std::abs(a.second - b.second), 1);
        sum += costs[static_cast<std::size_t>(b.first + b.second * 512)];
    }
    EXPECT_EQ(sum, out.cost);
    EXPECT_GT(out.closedCount, 512u * 512u / 16);  // most of the map: the table is swept whole

    // Repeats straight after the large search, without EndSearch.
    planner.BeginSearch();
    planner.Search();
    const Outcome again = Collect(planner);
    EXPECT_EQ(again.route, out.route);
    EXPECT_EQ(again.openCount, out.openCount);
    EXPECT_EQ(again.closedCount, out.closedCount);

    // A short search: its nodes are unmarked one by one.
    const PlannerParams shortRoute = ParamsFor(grid, {0, 0}, {3, 0}, 0.5f);
    // Plan initializes again on the same map, and this short search touches only a few cells.
    const Outcome near = Plan(planner, shortRoute);
    const Outcome expected = path_test::ReferenceAStar(costs, 512, 512, {0, 0}, {3, 0}, 0.5f, false, path_test::DiagonalFactor());
    EXPECT_EQ(near.route, expected.route);
    EXPECT_EQ(near.closedCount, expected.closedCount);
    EXPECT_LT(near.closedCount, 512u * 512u / 16);
    planner.BeginSearch();
    planner.Search();
    const Outcome nearAgain = Collect(planner);
    EXPECT_EQ(nearAgain.route, expected.route);
    EXPECT_EQ(nearAgain.openCount, expected.openCount);
    EXPECT_EQ(nearAgain.closedCount, expected.closedCount);
}

/*
 * Sizes a 4-connected planner over the map's data, runs one search and copies the route's cells
 * into an n-by-2 result, start first.
 */
#include "path/grid_route.h"

#include "core/convert.h"
#include "path/astar_planner.h"

namespace corvane {

double FindGridRoute(NumberArray& map, NumberArray& result, double weight, double startX,
                     double startY, double goalX, double goalY) {
    AStarPlanner planner;
    PlannerParams params{};
    // Coordinates outside the i32 range become INT32_MIN: outside the map.
    params.startX = TruncToInt32(startX);
    params.startY = TruncToInt32(startY);
    params.goalX = TruncToInt32(goalX);
    params.goalY = TruncToInt32(goalY);
    params.useDiagonalFactor = 1;
    params.allowDiagonals = 0;
    params.poolSize = 0;
    params.openCapacity = 0;
    params.hashBits = 8;
    // NaN or anything below 0 gives 0, and 1 or more gives 1: a weight of 2.5 becomes 1.0f, while
    // 0.25 stays 0.25f.
    params.weight = !(weight >= 0) ? 0.0f : weight >= 1 ? 1.0f : static_cast<float>(weight);
    params.width = map.size0;
    params.height = map.size1;
    params.map = map.data;
    if (!planner.Initialize(params)) return 0;

    planner.BeginSearch();
    planner.Search();
    const std::uint32_t n = planner.GetPathNodeCount();
    if (n == 0) {
        result.Dimension(0, 0, 0, 0);
        return 0;
    }
    result.Dimension(n, 2);
    // The walk follows parents back from the goal, so rows fill from n - 1 down: with n = 3 the
    // goal lands in row 2 and the start in row 0.
    std::int32_t i = static_cast<std::int32_t>(n) - 1;
    for (const Node* node = planner.Result(); node != nullptr; node = node->parent, --i) {
        result.At(i, 0) = node->x;
        result.At(i, 1) = node->y;
    }
    planner.EndSearch();
    return result.size0;
}

}  // namespace corvane

/*
 * Runs weighted A* over the planner's cost grid. BeginSearch puts the start node alone in the open
 * list. Search picks a SearchWith variant by the width of the cell-mark table and by whether
 * diagonal steps are allowed. SearchWith repeatedly takes the best open node, closes it after
 * relaxing its neighbours, and sets `finished` and `result` when it reaches the goal or the open
 * list empties. A cell's mark is its node's pool index plus one, and 0 means no node yet.
 */
#include "path/astar_planner.h"

#include <bit>
#include <cstdlib>
#include <span>

namespace corvane {

namespace {

// Neighbour order: the diagonals (odd rows out in 4-connected searches) are marked.
struct Step {
    std::int32_t dx, dy;
    bool diagonal;
};
constexpr Step kSteps[8] = {{-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
                            {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true}};
// The same order without the diagonals.
constexpr Step kStraightSteps[4] = {kSteps[1], kSteps[3], kSteps[4], kSteps[6]};

}  // namespace

void AStarPlanner::BeginSearch() {
    Planner::BeginSearch();
    if (cellNodes.table == nullptr) return;  // no map: the search finds no route
    Node* start = TakeNodeFor(params.startX, params.startY);
    if (start == nullptr) return;
    start->parent = nullptr;
    start->g = 0;
    start->f = 0;  // never compared: it is alone in the list
    // Without room in the open list, the start's mark is cleared and its node goes back to the
    // pool. The open list stays empty, so Search ends at once with no route.
    if (!OpenInsert(start)) {
        cellNodes.Set(CellIndex(start->x, start->y), 0);
        nodes.GiveBack();
    }
}

bool AStarPlanner::Search() {
    ++searchCount;
    const bool diagonals = params.allowDiagonals != 0;
    // A narrow table holds 16-bit marks; otherwise the marks are 32-bit.
    if (cellNodes.narrow) {
        auto* const marks = static_cast<std::uint16_t*>(cellNodes.table);
        return diagonals ? SearchWith<std::uint16_t, true>(marks) : SearchWith<std::uint16_t, false>(marks);
    }
    auto* const marks = static_cast<std::uint32_t*>(cellNodes.table);
    return diagonals ? SearchWith<std::uint32_t, true>(marks) : SearchWith<std::uint32_t, false>(marks);
}

template <typename Mark, bool Diagonals>
bool AStarPlanner::SearchWith(Mark* const marks) {
    const float d = params.useDiagonalFactor ? std::bit_cast<float>(kDiagonalFactorBits) : 1.0f;
    const float w = params.weight;
    const std::int64_t goalX = params.goalX;
    const std::int64_t goalY = params.goalY;
    // Read once: the stores into nodes below could otherwise alias the members.
    const std::int32_t width = params.width;
    const std::int32_t height = params.height;
    const float* const costs = costGrid;
    // The pool or the open list ran out (possible only when sized below the cell
    // count): the search ends without a route, with every node in a list.
    auto stopWithoutRoute = [this](Node* current) {
        closedSet.InsertUnchecked(current);
        finished = true;
        result = nullptr;
        return true;
    };

    for (;;) {
        if (openList.IsEmpty()) {
            finished = true;
            return true;
        }
        Node* const c = OpenTakeBest();
        // The goal is tested when it leaves the open list, not when it is generated, so it is
        // reached by its cheapest known path.
        if (c->x == goalX && c->y == goalY) {
            closedSet.InsertUnchecked(c);
            finished = true;
            result = c;
            return true;
        }
        for (const Step& step : Diagonals ? std::span<const Step>(kSteps) : std::span<const Step>(kStraightSteps)) {
            const std::int32_t nx = c->x + step.dx;
            const std::int32_t ny = c->y + step.dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const std::uint64_t cell =
                static_cast<std::uint64_t>(nx) + static_cast<std::uint64_t>(ny) * static_cast<std::uint64_t>(width);
            const float cost = costs[cell];
            // A cost of -1 marks a cell that cannot be entered.
            if (cost == -1.0f) continue;
            // With c->g 3 and a cell cost of 2, a straight step gives 5 and a diagonal step gives
            // 3 + 2·d.
            const float g = c->g + (step.diagonal ? cost * d : cost);
            const auto h = static_cast<float>(std::llabs(goalX - nx) + std::llabs(goalY - ny));
            // Equals w·h + (1−w)·g: w 0 orders by g alone, w 1 by h alone. For example, h 4, g 6
            // and w 0.5 give 5.
            const float f = (h - g) * w + g;

            const std::uint32_t marked = marks[cell];
            Node* m;
            bool open = false;
            if (marked != 0) {
                m = nodes.NodeAt(marked - 1);
                // A node already reached at no greater cost keeps its parent.
                if (m->g <= g) continue;
                open = IsOpen(m);
                // A closed node reached more cheaply leaves the closed set and is reopened below.
                if (!open) {
                    NodeHashIterator it(&closedSet);
                    it.Find(nx, ny);
                    it.Erase();
                }
            } else {
                m = TakeNodeFor(nx, ny);
                if (m == nullptr) return stopWithoutRoute(c);
            }
            m->parent = c;
            m->g = g;
            m->f = f;
            if (open) {
                // Its f changed while it was open, so its place in the list must be recomputed.
                OpenReinsert(m);
            } else if (!OpenInsert(m)) {
                // Closed first, so that every taken node stays in a list.
                closedSet.InsertUnchecked(m);
                return stopWithoutRoute(c);
            }
        }
        closedSet.InsertUnchecked(c);
    }
}

}  // namespace corvane

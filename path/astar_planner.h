// AStarPlanner: weighted A* over the planner's cost grid.
#pragma once

#include "path/planner.h"

namespace corvane {

class AStarPlanner : public Planner {
public:
    AStarPlanner() = default;
    ~AStarPlanner() override = default;

    // Starts a search with the start node alone in the open list.
    void BeginSearch() override;
    bool Search() override;

private:
    // The search over a cell table of `Mark` entries (CellMarks), with or without the
    // diagonal steps: one loop for each, so that reading a mark costs no test of the width
    // and a 4-connected search steps over no diagonal.
    template <typename Mark, bool Diagonals>
    bool SearchWith(Mark* marks);
};

}  // namespace corvane

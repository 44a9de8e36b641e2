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
    // The search over a cell table of `Mark` entries (CellMarks): one loop for each width,
    // so that reading a mark costs no test of the width.
    template <typename Mark>
    bool SearchWith(Mark* marks);
};

}  // namespace corvane

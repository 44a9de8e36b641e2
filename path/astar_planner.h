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
};

}  // namespace corvane

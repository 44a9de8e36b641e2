// FindGridRoute: the language's grid path-finding command.
#pragma once

#include "core/number_array.h"

namespace corvane {

// A* route of 4-connected cells over `map` (cell (x, y) is map[x][y]; a value of 0 or
// below blocks the cell, a higher value is a dearer one) from the start to the goal.
// `result` receives [n][2] (x, y) pairs from the start to the goal, or is emptied when
// there is no route. Answers n, 0 for none; bad start, goal or map leave `result` as it was.
double FindGridRoute(NumberArray& map, NumberArray& result, double weight, double startX,
                     double startY, double goalX, double goalY);

}  // namespace corvane

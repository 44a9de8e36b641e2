// Tracing the beams and scoring what they reach.
#pragma once

#include "game/game_records.h"

namespace corvane {

// Rebuilds every laser's path from the current items, collects flowers and sets off
// bombs while the button is up, then deletes the collected items. Answers 0.
double TraceLasers(GameState& state);
// 1 when the segment A-B passes strictly closer than r to P, else 0. The foot point of
// P on the segment goes to (footX, footY) whenever it lies on the segment.
double SegmentHitsCircle(double ax, double ay, double bx, double by, double px, double py, double r,
                         double& footX, double& footY);
// The beam's angle after reflection on a mirror of angle `mirror` (either side reflects).
double ReflectAngle(double beam, double mirror);
double SquaredDistance(double x1, double y1, double x2, double y2);
// Adds the points to the score (and the best score) and starts a pop-up at (x, y).
double AddScore(GameState& state, double x, double y, double points);

}  // namespace corvane

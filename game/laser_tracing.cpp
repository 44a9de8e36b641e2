/*
 * Traces every laser's beam across the board and scores what it reaches. TraceLasers runs
 * TraceLaser for each laser in build order. Each trace rebuilds that laser's path point by point:
 * it bends at mirrors, passes through flowers, and stops at blockers, lasers and bombs hit while
 * the button is held. Collected items are only marked removed during the traces and are deleted
 * afterwards. SegmentHitsCircle, SquaredDistance and ReflectAngle supply the geometry, and
 * AddScore updates the score and starts the pop-ups.
 */
#include "game/laser_tracing.h"

#include "core/maths.h"
#include "program/frame_end.h"

namespace corvane {

namespace {

// An item is hit when the beam passes strictly closer than this to its centre.
constexpr double kHitRadius = 16;
constexpr double kSearchLength = 2000;
constexpr double kMinimumHitDistance = 15;  // closer hits are the item just left
// A beam that hits nothing ends this many pixels past its last point.
constexpr double kFreeEnd = 400;
// At most 16 passes of the trace loop, so a beam caught between mirrors still ends.
constexpr double kSteps = 16;

void AppendPoint(RuntimeArray<PathPoint>& path, double x, double y) {
    PathPoint p;
    p.x = x;
    p.y = y;
    path.Append(p);
}

// The path is emptied first and then rebuilt. Each pass appends the current point before anything
// else, so the point where a stopping item was hit becomes the path's last point.
void TraceLaser(GameState& state, std::int32_t laserIndex) {
    RuntimeArray<BoardItem>& items = state.items;
    items.At(laserIndex).path.Dimension(0);
    double x = items.At(laserIndex).x;
    double y = items.At(laserIndex).y;
    double angle = items.At(laserIndex).angle;
    bool stopped = false;
    double step = 0;
    do {
        step += 1;
        AppendPoint(items.At(laserIndex).path, x, y);
        // The previous pass hit a blocker, a laser or a held-button bomb, and that hit point has
        // just been appended.
        if (stopped) return;

        const double dx = CosDegrees(angle);
        const double dy = -SinDegrees(angle);
        // The test segment shrinks to the nearest hit so far and the comparison is
        // strict: the nearest item wins, at equal distance the earlier one.
        std::int32_t nearest = -1;
        double length = kSearchLength;
        double hitX = 0, hitY = 0;
        for (std::int32_t j = 0; j < items.size0; ++j) {
            const BoardItem& item = items.At(j);
            double fx = 0, fy = 0;
            // The laser itself is tested too. At its own position the foot point is 0 pixels away,
            // under kMinimumHitDistance, so it is skipped.
            if (SegmentHitsCircle(x, y, x + length * dx, y + length * dy, item.x, item.y, kHitRadius, fx, fy) != 1)
                continue;
            const double s = SquareRoot(SquaredDistance(fx, fy, x, y));
            if (kMinimumHitDistance < s && s < length) {
                nearest = j;
                length = s;
                hitX = fx;
                hitY = fy;
            }
        }
        // Nothing lies ahead within the shrinking test length.
        if (nearest == -1) {
            AppendPoint(items.At(laserIndex).path, x + kFreeEnd * dx, y + kFreeEnd * dy);
            return;
        }

        x = hitX;
        y = hitY;
        BoardItem& hit = items.At(nearest);
        if (hit.kind == ItemKind::Mirror) {
            // The new direction takes effect from the hit point on the next pass.
            angle = ReflectAngle(angle, hit.angle);
        } else if (hit.kind == ItemKind::Flower) {
            // A flower lets the beam through; it scores only while the button is up.
            if (state.buttonHeld == 0) {
                const double points = hit.angle;  // a flower's angle is its value
                hit.removed = 1;
                // The flower is marked removed but stays hittable for the rest of this trace and
                // for the later lasers.
                AddScore(state, hitX, hitY, points);
            }
        } else if (hit.kind == ItemKind::Bomb) {
            if (state.buttonHeld == 0) {
                state.bombHit = 1;
                hit.removed = 1;
                // A bomb scores 0 points but still makes a pop-up.
                AddScore(state, hitX, hitY, 0);
            } else {
                // While the button is held, a bomb stops the beam like a blocker.
                stopped = true;
            }
        } else if (hit.kind == ItemKind::Blocker || hit.kind == ItemKind::Laser) {
            stopped = true;
        }
    } while (step < kSteps);
}

}  // namespace

double SegmentHitsCircle(double ax, double ay, double bx, double by, double px, double py, double r,
                         double& footX, double& footY) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double d2 = dx * dx + dy * dy;
    // A zero-length segment hits nothing and leaves the foot point untouched.
    if (d2 == 0) return 0;
    const double t = ((px - ax) * dx + (py - ay) * dy) / d2;
    if (t < 0 || t > 1) return 0;
    footX = ax + t * dx;
    footY = ay + t * dy;
    return SquaredDistance(footX, footY, px, py) < r * r ? 1 : 0;
}

// Reflects the beam direction d on the mirror's direction n as d - 2(d·n)n, with y pointing down
// the screen. Flipping n gives the same result, so either face reflects. For example, beam 0 on
// mirror 45 gives k ≈ 0.707 and r = (0, 1): the beam then heads down the screen.
double ReflectAngle(double beam, double mirror) {
    const double dx = CosDegrees(beam);
    const double dy = -SinDegrees(beam);
    const double nx = CosDegrees(mirror);
    const double ny = -SinDegrees(mirror);
    const double k = dx * nx + dy * ny;
    const double rx = dx - 2 * k * nx;
    const double ry = dy - 2 * k * ny;
    return Atan2Degrees(-ry, rx);
}

double SquaredDistance(double x1, double y1, double x2, double y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

// Each pop-up lasts 1000 ms from now. The best score only rises, so a later drop in the score
// leaves it as it was.
double AddScore(GameState& state, double x, double y, double points) {
    ScorePopup popup;
    popup.x = x;
    popup.y = y;
    popup.duration = 1000;
    popup.startTime = ElapsedMilliseconds();
    popup.points = points;
    state.score = state.score + points;
    if (state.score > state.best) state.best = state.score;
    state.popups.Append(popup);
    return 0;
}

double TraceLasers(GameState& state) {
    // Collected items stay in place, still hittable, until every laser is traced.
    for (std::int32_t i = 0; i < state.items.size0; ++i) {
        if (state.items.At(i).kind == ItemKind::Laser) TraceLaser(state, i);
    }
    // After a removal, i stays put, so the item that moved into place i is checked too.
    for (std::int32_t i = 0; i < state.items.size0;) {
        if (state.items.At(i).removed != 0) {
            state.items.RemoveAt(i);  // the next item moves into place i
        } else {
            ++i;
        }
    }
    return 0;
}

}  // namespace corvane

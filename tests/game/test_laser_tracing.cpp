// Beams traced through small hand-made boards, and the geometry under them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/game_records.h"
#include "game/laser_tracing.h"
#include "program/frame_end.h"

namespace {

using corvane::BoardItem;
using corvane::GameState;
using corvane::ReflectAngle;
using corvane::SegmentHitsCircle;
using corvane::TraceLasers;

constexpr double kMirror = 1, kFlower = 2, kBomb = 3, kBlocker = 4, kLaser = 5;

struct Point {
    double x, y;
};

// A board of items in the given order.
class Board {
public:
    Board& Add(double kind, double x, double y, double angle = 0) {
        BoardItem item;
        item.kind = kind;
        item.x = x;
        item.y = y;
        item.angle = angle;
        state.items.Append(item);
        return *this;
    }
    const BoardItem* Laser() const {
        for (std::int32_t i = 0; i < state.items.size0; ++i)
            if (state.items.At(i).kind == kLaser) return &state.items.At(i);
        return nullptr;
    }
    std::vector<Point> Path() const {
        std::vector<Point> out;
        const BoardItem* laser = Laser();
        for (std::int32_t i = 0; laser && i < laser->path.size0; ++i)
            out.push_back({laser->path.At(i).x, laser->path.At(i).y});
        return out;
    }
    std::vector<double> Kinds() const {
        std::vector<double> out;
        for (std::int32_t i = 0; i < state.items.size0; ++i) out.push_back(state.items.At(i).kind);
        return out;
    }
    GameState state;
};

::testing::AssertionResult PathIs(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::abs(actual[i].x - expected[i].x) < 1e-6 && std::abs(actual[i].y - expected[i].y) < 1e-6;
    if (same) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "path";
    for (const Point& p : actual) r << " (" << p.x << ", " << p.y << ")";
    r << "; expected";
    for (const Point& p : expected) r << " (" << p.x << ", " << p.y << ")";
    return r;
}

TEST(SegmentHitsCircle, StrictRadiusAndSegmentEnds) {
    struct Case {
        double ax, ay, bx, by, px, py, r;
        double hit;
        bool footWritten;
        double fx, fy;
    };
    const Case cases[] = {
        {0, 0, 100, 0, 50, 10, 16, 1, true, 50, 0},     // passes 10 px from the centre
        {0, 0, 100, 0, 50, 16, 16, 0, true, 50, 0},     // exactly the radius: not a hit
        {0, 0, 100, 0, 50, -15.9, 16, 1, true, 50, 0},  // either side
        {0, 0, 100, 0, -5, 0, 16, 0, false, 0, 0},      // behind the start
        {0, 0, 100, 0, 105, 0, 16, 0, false, 0, 0},     // beyond the end
        {0, 0, 100, 0, 0, 3, 16, 1, true, 0, 0},        // foot on the start (t = 0)
        {0, 0, 100, 0, 100, 3, 16, 1, true, 100, 0},    // foot on the end (t = 1)
        {0, 0, 0, 0, 0, 0, 16, 0, false, 0, 0},         // no segment
        {10, 10, 40, 40, 40, 10, 30, 1, true, 25, 25},  // a diagonal
    };
    for (const Case& c : cases) {
        double fx = -999, fy = -999;
        EXPECT_EQ(SegmentHitsCircle(c.ax, c.ay, c.bx, c.by, c.px, c.py, c.r, fx, fy), c.hit)
            << c.px << ", " << c.py;
        if (c.footWritten) {
            EXPECT_NEAR(fx, c.fx, 1e-9);
            EXPECT_NEAR(fy, c.fy, 1e-9);
        } else {
            EXPECT_EQ(fx, -999);
            EXPECT_EQ(fy, -999);
        }
    }
}

TEST(ReflectAngle, MirrorsReflectFromBothSides) {
    struct Case {
        double beam, mirror, expected;
    };
    const Case cases[] = {
        {0, 45, -90},    // right, on a 45 degree mirror: down the screen
        {0, 135, 90},    // up the screen
        {180, 45, 90},   // left: up
        {90, 45, 180},   // up: left
        {0, 0, 180},     // straight back
        {0, 90, 0},      // along the mirror's plane: unchanged
        {30, 0, 150},
    };
    for (const Case& c : cases) {
        for (double side : {0.0, 180.0, -360.0}) {
            const double r = ReflectAngle(c.beam, c.mirror + side);
            // Compare directions, not numbers: 180 and -180 are the same angle.
            EXPECT_NEAR(std::cos(r * M_PI / 180), std::cos(c.expected * M_PI / 180), 1e-9)
                << c.beam << " on " << c.mirror + side << " gave " << r;
            EXPECT_NEAR(std::sin(r * M_PI / 180), std::sin(c.expected * M_PI / 180), 1e-9)
                << c.beam << " on " << c.mirror + side << " gave " << r;
        }
    }
    EXPECT_NEAR(ReflectAngle(0, 45), -90, 1e-9);
}

TEST(TraceLasers, AFreeBeamEnds400PixelsAway) {
    Board right;
    right.Add(kLaser, 16, 224, 0);
    TraceLasers(right.state);
    EXPECT_TRUE(PathIs(right.Path(), {{16, 224}, {416, 224}}));

    Board offBoard;  // pointing off the board: two points all the same
    offBoard.Add(kMirror, 100, 224, 45).Add(kLaser, 16, 224, 180);
    TraceLasers(offBoard.state);
    EXPECT_TRUE(PathIs(offBoard.Path(), {{16, 224}, {-384, 224}}));
}

TEST(TraceLasers, MirrorsTurnTheBeamAndTheNearestItemIsHitFirst) {
    Board board;  // the blocker comes first in the list but lies behind the mirror
    board.Add(kBlocker, 200, 224).Add(kMirror, 100, 224, 135).Add(kLaser, 16, 224, 0);
    TraceLasers(board.state);
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {100, 224}, {100, -176}}));

    Board offCentre;  // the hit point is the foot of the centre on the beam
    offCentre.Add(kMirror, 100, 234, 45).Add(kBlocker, 100, 400).Add(kLaser, 16, 224, 0);
    TraceLasers(offCentre.state);
    EXPECT_TRUE(PathIs(offCentre.Path(), {{16, 224}, {100, 224}, {100, 400}}));
}

TEST(TraceLasers, BlockersAndEmittersStopTheBeam) {
    Board blocker;
    blocker.Add(kBlocker, 100, 230).Add(kFlower, 200, 224, 1).Add(kLaser, 16, 224, 0);
    TraceLasers(blocker.state);
    EXPECT_TRUE(PathIs(blocker.Path(), {{16, 224}, {100, 224}}));
    EXPECT_EQ(blocker.state.score, 0);

    Board back;  // a mirror facing the beam sends it back onto its own emitter
    back.Add(kMirror, 100, 224, 0).Add(kLaser, 16, 224, 0);
    TraceLasers(back.state);
    EXPECT_TRUE(PathIs(back.Path(), {{16, 224}, {100, 224}, {16, 224}}));
}

TEST(TraceLasers, FlowersScoreWhileTheButtonIsUp) {
    Board board;
    board.Add(kFlower, 200, 230, 3).Add(kLaser, 16, 224, 0);
    const double before = corvane::ElapsedMilliseconds();
    TraceLasers(board.state);
    const double after = corvane::ElapsedMilliseconds();
    // The beam passes through; the flower is gone after the trace.
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {200, 224}, {600, 224}}));
    EXPECT_EQ(board.Kinds(), (std::vector<double>{kLaser}));
    EXPECT_EQ(board.state.score, 3);
    EXPECT_EQ(board.state.best, 3);
    ASSERT_EQ(board.state.popups.size0, 1);
    const corvane::ScorePopup& p = board.state.popups.At(0);
    EXPECT_EQ(p.x, 200);  // where the beam met the flower, not the flower's centre
    EXPECT_EQ(p.y, 224);
    EXPECT_EQ(p.points, 3);
    EXPECT_EQ(p.duration, 1000);
    EXPECT_GE(p.startTime, before);
    EXPECT_LE(p.startTime, after);
    EXPECT_EQ(board.state.bombHit, 0);
}

TEST(TraceLasers, WithTheButtonHeldFlowersStayAndBombsStopTheBeam) {
    Board board;
    board.Add(kFlower, 100, 224, 2).Add(kBomb, 200, 224).Add(kLaser, 16, 224, 0);
    board.state.buttonHeld = 1;
    TraceLasers(board.state);
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {100, 224}, {200, 224}}));
    EXPECT_EQ(board.Kinds(), (std::vector<double>{kFlower, kBomb, kLaser}));
    EXPECT_EQ(board.state.score, 0);
    EXPECT_EQ(board.state.popups.size0, 0);
    EXPECT_EQ(board.state.bombHit, 0);
}

TEST(TraceLasers, ABombHitWithTheButtonUpIsRemovedAndTheBeamGoesOn) {
    Board board;
    board.Add(kBomb, 100, 224).Add(kBlocker, 200, 224).Add(kLaser, 16, 224, 0);
    board.state.score = 5;
    board.state.best = 7;
    TraceLasers(board.state);
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {100, 224}, {200, 224}}));
    EXPECT_EQ(board.Kinds(), (std::vector<double>{kBlocker, kLaser}));
    EXPECT_EQ(board.state.bombHit, 1);
    ASSERT_EQ(board.state.popups.size0, 1);  // a pop-up of 0 holds the reset back
    EXPECT_EQ(board.state.popups.At(0).points, 0);
    EXPECT_EQ(board.state.score, 5);
    EXPECT_EQ(board.state.best, 7);
}

TEST(TraceLasers, HitsAt15PixelsOrCloserAreIgnored) {
    Board near;
    near.Add(kBlocker, 31, 224).Add(kLaser, 16, 224, 0);
    TraceLasers(near.state);
    EXPECT_TRUE(PathIs(near.Path(), {{16, 224}, {416, 224}}));

    Board justFar;
    justFar.Add(kBlocker, 31.5, 224).Add(kLaser, 16, 224, 0);
    TraceLasers(justFar.state);
    EXPECT_TRUE(PathIs(justFar.Path(), {{16, 224}, {31.5, 224}}));

    Board behind;  // a blocker right behind a flower is skipped from the flower's hit point
    behind.Add(kFlower, 100, 224, 1).Add(kBlocker, 110, 224).Add(kLaser, 16, 224, 0);
    TraceLasers(behind.state);
    EXPECT_TRUE(PathIs(behind.Path(), {{16, 224}, {100, 224}, {500, 224}}));
    EXPECT_EQ(behind.state.score, 1);
}

TEST(TraceLasers, AtEqualDistanceTheEarlierItemWins) {
    Board flowerFirst;  // both meet the beam at (100, 224)
    flowerFirst.Add(kFlower, 100, 214, 2).Add(kBlocker, 100, 234).Add(kLaser, 16, 224, 0);
    TraceLasers(flowerFirst.state);
    EXPECT_TRUE(PathIs(flowerFirst.Path(), {{16, 224}, {100, 224}, {500, 224}}));
    EXPECT_EQ(flowerFirst.state.score, 2);

    Board blockerFirst;
    blockerFirst.Add(kBlocker, 100, 234).Add(kFlower, 100, 214, 2).Add(kLaser, 16, 224, 0);
    TraceLasers(blockerFirst.state);
    EXPECT_TRUE(PathIs(blockerFirst.Path(), {{16, 224}, {100, 224}}));
    EXPECT_EQ(blockerFirst.state.score, 0);
    EXPECT_EQ(blockerFirst.Kinds(), (std::vector<double>{kBlocker, kFlower, kLaser}));
}

TEST(TraceLasers, AFlowerMetTwiceInOneTraceScoresTwice) {
    Board board;  // out through the flower, back from the mirror, through it again, into the emitter
    board.Add(kFlower, 100, 224, 2).Add(kMirror, 200, 224, 0).Add(kLaser, 16, 224, 0);
    TraceLasers(board.state);
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {100, 224}, {200, 224}, {100, 224}, {16, 224}}));
    EXPECT_EQ(board.state.score, 4);
    EXPECT_EQ(board.state.popups.size0, 2);
    EXPECT_EQ(board.Kinds(), (std::vector<double>{kMirror, kLaser}));
}

TEST(TraceLasers, AtMost16StepsAndSeventeenPoints) {
    // 15 flowers 20 px apart: 15 hit points, then the free end.
    Board fifteen;
    for (int k = 1; k <= 15; ++k) fifteen.Add(kFlower, 20.0 * k, 100, 1);
    fifteen.Add(kLaser, 0, 100, 0);
    TraceLasers(fifteen.state);
    std::vector<Point> expected;
    for (int k = 0; k <= 15; ++k) expected.push_back({20.0 * k, 100});
    expected.push_back({700, 100});
    EXPECT_TRUE(PathIs(fifteen.Path(), expected));
    EXPECT_EQ(fifteen.state.score, 15);

    // A 16th flower is hit by the 16th step: collected, but its point is not added.
    Board sixteen;
    for (int k = 1; k <= 17; ++k) sixteen.Add(kFlower, 20.0 * k, 100, 1);
    sixteen.Add(kLaser, 0, 100, 0);
    TraceLasers(sixteen.state);
    expected.pop_back();
    EXPECT_TRUE(PathIs(sixteen.Path(), expected));
    EXPECT_EQ(sixteen.state.score, 16);
    EXPECT_EQ(sixteen.Kinds(), (std::vector<double>{kFlower, kLaser}));  // the 17th is left
}

TEST(TraceLasers, ThePathIsRebuiltEveryTraceAndCollectedItemsGoInOrder) {
    Board board;
    board.Add(kFlower, 60, 224, 1).Add(kBlocker, 50, 100).Add(kFlower, 120, 224, 2)
        .Add(kMirror, 300, 30, 45).Add(kFlower, 180, 224, 3).Add(kLaser, 16, 224, 0);
    TraceLasers(board.state);
    EXPECT_EQ(board.Kinds(), (std::vector<double>{kBlocker, kMirror, kLaser}));
    EXPECT_EQ(board.state.score, 6);
    TraceLasers(board.state);
    EXPECT_TRUE(PathIs(board.Path(), {{16, 224}, {416, 224}}));
    EXPECT_EQ(board.state.popups.size0, 3);
}

TEST(AddScore, TheBestScoreOnlyRises) {
    GameState state;
    corvane::AddScore(state, 1, 2, 3);
    corvane::AddScore(state, 5, 6, 2);
    EXPECT_EQ(state.score, 5);
    EXPECT_EQ(state.best, 5);
    state.score = 0;  // what a bomb does
    corvane::AddScore(state, 0, 0, 1);
    EXPECT_EQ(state.score, 1);
    EXPECT_EQ(state.best, 5);
    ASSERT_EQ(state.popups.size0, 3);
    EXPECT_EQ(state.popups.At(1).x, 5);
    EXPECT_EQ(state.popups.At(1).y, 6);
    EXPECT_EQ(state.popups.At(1).points, 2);
    EXPECT_EQ(corvane::SquaredDistance(1, 2, 4, 6), 25);
}

}  // namespace

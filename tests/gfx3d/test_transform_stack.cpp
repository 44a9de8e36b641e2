/*
 * Checks the engine's transform stack against a double-precision reference. M4 and its builders
 * make column-major translation, scale and rotation matrices, and each test drives the 3D commands
 * and compares the engine's current matrix element by element. Current calls UpdateTransform
 * before reading, so each comparison sees the matrix built from every command so far. The tests
 * pin down the order T × R(last) × … × R(first) × S, user matrices placed outside it, the caps on
 * rotations, user matrices and stack entries, and how SetPosition3D and SetScale3D restart an
 * entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

// Column-major 4 x 4 in double precision.
struct M4 {
    double m[16];
    static M4 Identity() {
        M4 r{};
        for (int i = 0; i < 4; ++i) r.m[i * 5] = 1;
        return r;
    }
    // r = this × b. Element (row, c) lives at m[c * 4 + row] and sums this(row, k) · b(k, c), so
    // in A * B the right-hand matrix acts on a vector first.
    M4 operator*(const M4& b) const {
        M4 r{};
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 4; ++k) r.m[c * 4 + row] += m[k * 4 + row] * b.m[c * 4 + k];
        return r;
    }
};

// The offset goes in the fourth column, elements 12 to 14, as in column-major 4 × 4 matrices.
M4 Translation(double x, double y, double z) {
    M4 r = M4::Identity();
    r.m[12] = x, r.m[13] = y, r.m[14] = z;
    return r;
}

M4 Scale(double x, double y, double z) {
    M4 r = M4::Identity();
    r.m[0] = x, r.m[5] = y, r.m[10] = z;
    return r;
}

// Rodrigues' rotation about the normalised axis.
M4 Rotation(double degrees, double x, double y, double z) {
    // The axis is normalised, so (0, 3, 0) and (0, 1, 0) give the same turn.
    const double len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    // Degrees become radians. At 90 degrees, c = 0, s = 1 and t = 1, so the diagonal holds only
    // the axis terms.
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    M4 r = M4::Identity();
    const double rows[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                               {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                               {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
    // rows is written row by row, so it is transposed into column-major storage at m[col * 4 +
    // row].
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.m[col * 4 + row] = rows[row][col];
    return r;
}

void ExpectMatrix(const float* got, const M4& want, double tolerance = 2e-5) {
    // The tolerance grows with the expected value: at 2e-5, an element of 65536 may be off by 2e-5
    // × 65537, about 1.31, while a zero may be off by only 2e-5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want.m[i], tolerance * (1 + std::fabs(want.m[i]))) << "element " << i;
}

}  // namespace

class TransformStack : public EngineTest {
protected:
    // Reads the entry at transformIndex after rebuilding it, never a matrix built before the
    // latest command.
    const float* Current() {
        engine->UpdateTransform();
        return engine->CurrentTransform().matrix;
    }
};

TEST_F(TransformStack, EntryZeroStartsAsTheIdentity) {
    EXPECT_EQ(engine->transformIndex, 0);
    EXPECT_EQ(engine->CurrentTransform().valid, 1);
    ExpectMatrix(Current(), M4::Identity(), 0);
}

TEST_F(TransformStack, ObjectsAreScaledTurnedInOrderThenMoved) {
    SetPosition3D(1, 2, 3);
    SetScale3D(2, 3, 4);  // keeps the translation
    AddRotation3D(90, 0, 1, 0);
    AddRotation3D(90, 1, 0, 0);
    AddRotation3D(33, 1, 2, -0.5);
    // T x R(last) x ... x R(first) x S: the y turn applies to the object first.
    const M4 want = Translation(1, 2, 3) * Rotation(33, 1, 2, -0.5) * Rotation(90, 1, 0, 0) *
                    Rotation(90, 0, 1, 0) * Scale(2, 3, 4);
    ExpectMatrix(Current(), want);
}

// A rotation about a single coordinate axis turns by the sign of that axis and ignores its length:
// 30 degrees about (0, 0, -2) equals -30 degrees about +z. An axis that is zero or very short
// leaves the matrix alone.
TEST_F(TransformStack, SingleAxisRotationsTurnByTheAxisSign) {
    const struct {
        double angle, x, y, z;
        M4 want;
    } cases[] = {
        {30, 0, 0, -2, Rotation(-30, 0, 0, 1)},
        {30, 0, 0, 5, Rotation(30, 0, 0, 1)},
        {45, -1, 0, 0, Rotation(-45, 1, 0, 0)},
        {60, 0, 3, 0, Rotation(60, 0, 1, 0)},
        {30, 0, 0, 0, M4::Identity()},
        {30, 0.00005, 0.00005, 0, M4::Identity()},  // axis too short: skipped
    };
    for (const auto& c : cases) {
        // SetPosition3D restarts the entry and drops its rotations, so each case starts from a
        // single turn.
        SetPosition3D(0, 0, 0);
        AddRotation3D(c.angle, c.x, c.y, c.z);
        SCOPED_TRACE(c.angle);
        ExpectMatrix(Current(), c.want);
    }
}

// Sixteen 5-degree turns give 80 degrees; the seventeenth, 90 degrees about x, is dropped
// entirely.
TEST_F(TransformStack, SeventeenthRotationIsIgnored) {
    SetPosition3D(0, 0, 0);
    for (int i = 0; i < 16; ++i) AddRotation3D(5, 0, 0, 1);
    AddRotation3D(90, 1, 0, 0);
    ExpectMatrix(Current(), Rotation(80, 0, 0, 1));
}

// A second quarter turn after the matrix has been built gives 270 degrees, not 180: the built turn
// counts once more besides the two recorded ones.
TEST_F(TransformStack, RotatingAfterADrawAppliesTheEntryAgain) {
    SetPosition3D(0, 0, 0);
    AddRotation3D(90, 0, 1, 0);
    ExpectMatrix(Current(), Rotation(90, 0, 1, 0));
    AddRotation3D(90, 0, 1, 0);
    ExpectMatrix(Current(), Rotation(270, 0, 1, 0));
}

// User matrices sit outside the position: the result is ua × ub × T(0, 1, 0), with ub applied to a
// vector before ua.
TEST_F(TransformStack, UserMatricesComeOutermostInTheOrderAppended) {
    NumberArray a, b;
    const M4 ua = Translation(5, 0, 0) * Rotation(20, 0, 0, 1);
    const M4 ub = Scale(1, 2, 1);
    a.Dimension(16);
    b.Dimension(16);
    for (int i = 0; i < 16; ++i) a.At(i) = ua.m[i], b.At(i) = ub.m[i];
    SetPosition3D(0, 1, 0);
    MultiplyMatrix3D(a);
    MultiplyMatrix3D(b);
    ExpectMatrix(Current(), ua * ub * Translation(0, 1, 0));
}

// Only a one-dimensional array of exactly 16 numbers is taken; a 4 × 4 array and a 15-element
// array both leave userMatrixCount at 0.
TEST_F(TransformStack, MatricesOfTheWrongShapeAreIgnored) {
    NumberArray square, short15;
    square.Dimension(4, 4);
    short15.Dimension(15);
    SetPosition3D(0, 0, 0);
    MultiplyMatrix3D(square);
    MultiplyMatrix3D(short15);
    EXPECT_EQ(engine->CurrentTransform().userMatrixCount, 0);
    ExpectMatrix(Current(), M4::Identity(), 0);
}

// Only 16 of the 17 doublings count, so the scale is 2^16 = 65536 rather than 131072.
TEST_F(TransformStack, AUserMatrixBeyondSixteenIsIgnored) {
    NumberArray twice;
    twice.Dimension(16);
    const M4 s2 = Scale(2, 2, 2);
    for (int i = 0; i < 16; ++i) twice.At(i) = s2.m[i];
    SetPosition3D(0, 0, 0);
    for (int i = 0; i < 17; ++i) MultiplyMatrix3D(twice);
    EXPECT_EQ(engine->CurrentTransform().userMatrixCount, 16);
    ExpectMatrix(Current(), Scale(65536, 65536, 65536));
}

// The pushed entry starts fresh and is drawn on top of its parent, giving parent × T(5, 0, 0);
// popping restores the parent matrix unchanged.
TEST_F(TransformStack, PushPlacesAChildOnItsParentAndPopReturnsUnchanged) {
    SetPosition3D(1, 0, 0);
    AddRotation3D(90, 0, 0, 1);
    PushTransform3D();
    EXPECT_EQ(engine->transformIndex, 1);
    SetPosition3D(5, 0, 0);
    const M4 parent = Translation(1, 0, 0) * Rotation(90, 0, 0, 1);
    ExpectMatrix(Current(), parent * Translation(5, 0, 0));
    PopTransform3D();
    EXPECT_EQ(engine->transformIndex, 0);
    ExpectMatrix(Current(), parent);
    // A pop with no entry to return to resets entry 0 instead of moving the index.
    PopTransform3D();  // at entry 0: back to the identity state
    EXPECT_EQ(engine->CurrentTransform().rotationCount, 0);
    ExpectMatrix(Current(), M4::Identity(), 0);
}

// The index stops at 15, so only the first 15 pushes land, each adding 1 degree to its own entry;
// the composed result is 15 degrees, checked at the looser 1e-4.
TEST_F(TransformStack, PushesBeyondTheSixteenEntriesAreIgnored) {
    for (int i = 0; i < 20; ++i) {
        PushTransform3D();
        if (i < 15) AddRotation3D(1, 0, 0, 1);
    }
    EXPECT_EQ(engine->transformIndex, 15);
    // Entries 1..15 each turn 1 degree; the ignored pushes leave entry 15 alone.
    ExpectMatrix(Current(), Rotation(15, 0, 0, 1), 1e-4);
    for (int i = 0; i < 15; ++i) PopTransform3D();
    EXPECT_EQ(engine->transformIndex, 0);
}

// SetPosition3D keeps the scale, and SetScale3D keeps the translation but clears the rotations, as
// the second check shows.
TEST_F(TransformStack, RestartsKeepTheOtherOfScaleAndTranslation) {
    SetScale3D(2, 2, 2);
    SetPosition3D(1, 1, 1);
    ExpectMatrix(Current(), Translation(1, 1, 1) * Scale(2, 2, 2));
    AddRotation3D(90, 0, 0, 1);
    SetScale3D(3, 3, 3);  // clears the rotation, keeps the translation
    ExpectMatrix(Current(), Translation(1, 1, 1) * Scale(3, 3, 3));
}

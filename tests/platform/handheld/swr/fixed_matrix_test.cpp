// Matrices: product, projections, look-at and the modelview stack.
#include "platform/handheld/swr/fixed_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "tests/platform/handheld/swr/fixed_gl_fixture.h"

namespace corvane {
namespace {

using swr_test::FixedGLTest;
using Words = std::array<std::int32_t, 16>;

// Copies the 16 words into a std::array, so whole matrices compare with one EXPECT_EQ and gtest
// prints every word when a check fails.
Words WordsOf(const FixedMatrix& m) {
    Words w;
    for (int i = 0; i < 16; ++i) w[i] = m.m[i];
    return w;
}

// Built once and used as the expected value wherever a call has to load the identity.
const Words kIdentity = WordsOf(IdentityMatrix());

// The modelview entry at the current depth, which LoadIdentity, MultMatrix and LookAt act on; it
// is returned by reference so tests can preset or mark it.
FixedMatrix& Top() { return fixedGLState.modelviewStack[fixedGLState.stackDepth]; }

// Words are 16.16 fixed point in row-major order (word 4r+c). Each product element is a 64-bit sum
// of four products shifted right once. For row 0 = 1,2,3,4 and column 0 = 1, 0.75, 0.5, 0.25 the
// sum is 1+1.5+1.5+1 = 5.0, stored as 5<<16.
TEST(MultiplyMatrices, RowTimesColumnWithOneShiftPerElement) {
    FixedMatrix a{}, b{};
    for (int i = 0; i < 16; ++i) {
        a.m[i] = (i + 1) << 16;
        // (16-i)<<12 is (16-i)/16 in 16.16, so b runs from 1.0 down to 1/16.
        b.m[i] = (16 - i) << 12;  // 1/16 steps
    }
    const FixedMatrix c = MultiplyMatrices(a, b);
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            std::int64_t sum = 0;
            // The sum needs 64 bits: a reaches 16<<16 = 2^20 and b reaches 2^16, so a single
            // product can reach 2^36.
            for (int k = 0; k < 4; ++k) sum += static_cast<std::int64_t>(a.m[4 * r + k]) * b.m[4 * k + col];
            EXPECT_EQ(c.m[4 * r + col], static_cast<std::int32_t>(sum >> 16)) << r << "," << col;
        }
    }
    // The identity is neutral on both sides.
    EXPECT_EQ(WordsOf(MultiplyMatrices(a, IdentityMatrix())), WordsOf(a));
    // This is exact because each identity word is 65536, and x*65536 >> 16 gives back x.
    EXPECT_EQ(WordsOf(MultiplyMatrices(IdentityMatrix(), a)), WordsOf(a));
}

TEST_F(FixedGLTest, OrthoForTheScreenGivesTheWorkedWords) {
    FixedGL::Ortho(0, 320, 240, 0, -1.0f, 1.0f);
    // Fractions are cut toward zero. Word 0 is 2/320 = 409.6/65536, stored as 409. Word 5 is
    // 2/-240, about -546.1, stored as -546. Words 3 and 7 are -1.0 and +1.0, and word 10 is
    // -2/(1-(-1)) = -1.0.
    const Words expected = {409, 0, 0, -65536, 0, -546, 0, 65536, 0, 0, -65536, 0, 0, 0, 0, 65536};
    EXPECT_EQ(WordsOf(fixedGLState.projection), expected);
}

TEST_F(FixedGLTest, PerspectiveGivesTheWorkedWords) {
    FixedGL::Perspective(60.0f, 320.0f / 240.0f, 1.0f, 100.0f);
    // f = 1/tan(30°) = 1.7320508, so word 5 is 113511.7, stored as 113511, and word 0 is f/(4/3) =
    // 85133.3, stored as 85133. Near 1 and far 100 give the same lower rows as the first Frustum
    // case.
    const Words expected = {85133, 0, 0, 0, 0, 113511, 0, 0, 0, 0, -66859, -132395, 0, 0, -65536, 0};
    EXPECT_EQ(WordsOf(fixedGLState.projection), expected);
}

TEST_F(FixedGLTest, FrustumFollowsItsFormulas) {
    FixedGL::Frustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    // 2n / (r - l) = 1, (r + l) = 0, -(f + n) / (f - n) = -101 / 99, -2fn / (f - n) = -200 / 99.
    const Words expected = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, -66859, -132395, 0, 0, -65536, 0};
    EXPECT_EQ(WordsOf(fixedGLState.projection), expected);

    FixedGL::Frustum(0.0f, 2.0f, -3.0f, 1.0f, 0.5f, 10.0f);
    // Worked values: 2·0.5/2 = 0.5 (32768), (2+0)/2 = 1 (65536), 1/4 (16384), (1-3)/4 = -0.5
    // (-32768), -10.5/9.5 = -1.10526 (-72434) and -10/9.5 = -1.05263 (-68985).
    const Words shifted = {32768, 0, 65536, 0, 0, 16384, -32768, 0, 0, 0, -72434, -68985, 0, 0, -65536, 0};
    EXPECT_EQ(WordsOf(fixedGLState.projection), shifted);
}

TEST_F(FixedGLTest, DegenerateProjectionsLoadTheIdentity) {
    struct Case {
        const char* what;
        void (*apply)();
    };
    const Case cases[] = {
        {"perspective, fov 0", [] { FixedGL::Perspective(0.0f, 1.5f, 1.0f, 10.0f); }},
        {"perspective, aspect 0", [] { FixedGL::Perspective(60.0f, 0.0f, 1.0f, 10.0f); }},
        {"perspective, near = far", [] { FixedGL::Perspective(60.0f, 1.5f, 5.0f, 5.0f); }},
        {"ortho, zero width", [] { FixedGL::Ortho(10, 10, 240, 0, -1.0f, 1.0f); }},
        {"ortho, zero height", [] { FixedGL::Ortho(0, 320, 5, 5, -1.0f, 1.0f); }},
        {"ortho, near = far", [] { FixedGL::Ortho(0, 320, 240, 0, 1.0f, 1.0f); }},
        {"frustum, zero width", [] { FixedGL::Frustum(1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f); }},
        {"frustum, zero height", [] { FixedGL::Frustum(-1.0f, 1.0f, 2.0f, 2.0f, 1.0f, 10.0f); }},
        {"frustum, near = far", [] { FixedGL::Frustum(-1.0f, 1.0f, -1.0f, 1.0f, 3.0f, 3.0f); }},
    };
    for (const Case& c : cases) {
        // The projection is zeroed before each case, so an identity result can only come from that
        // case's call and not from the case before it.
        fixedGLState.projection = FixedMatrix{};
        c.apply();
        EXPECT_EQ(WordsOf(fixedGLState.projection), kIdentity) << c.what;
    }
}

TEST_F(FixedGLTest, ExtremeProjectionArgumentsDoNotTrap) {
    // Extents that wrap to 0 or -1 in 32 bits, saturated floats and NaN.
    FixedGL::Ortho(INT32_MIN, INT32_MAX, 0x8000, -0x8000, -1.0f, 1.0f);
    // None of these first four results is checked; each call only has to return.
    FixedGL::Frustum(-1e30f, 1e30f, -1e30f, 1e30f, 0.0f, 1e30f);
    FixedGL::Perspective(1e30f, 1e-30f, -1e30f, 1e30f);
    FixedGL::Perspective(-1e30f, -1.0f, 1e30f, -1e30f);
    // NaN converts to 0: a field of view of 0.
    FixedGL::Perspective(__builtin_nanf(""), 1.0f, 1.0f, 2.0f);
    // Only the last call is checked: a field of view of 0 is degenerate, so it loads the identity.
    EXPECT_EQ(WordsOf(fixedGLState.projection), kIdentity);
}

TEST_F(FixedGLTest, LookAtDownTheNegativeZAxisIsTheIdentity) {
    // The top is zeroed first, so getting the identity back shows that LookAt wrote all 16 words.
    Top() = FixedMatrix{};
    FixedGL::LookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    EXPECT_EQ(WordsOf(Top()), kIdentity);
}

// The expected rows are side = forward × up, up' = side × forward and -forward, with word 4r+3 =
// -(row r · eye). For "looking along +x", side = (1,0,0)×(0,1,0) = (0,0,1) and row 2 is (-1,0,0).
// For the third case the translation is -(0,1,0)·(0,5,0) = -5, which is -327680.
TEST_F(FixedGLTest, LookAtBuildsRotationThenTranslation) {
    struct Case {
        const char* what;
        float eye[3], centre[3], up[3];
        Words expected;
    };
    const Case cases[] = {
        {"moved eye", {1, 2, 3}, {1, 2, 2}, {0, 1, 0},
         {65536, 0, 0, -65536, 0, 65536, 0, -131072, 0, 0, 65536, -196608, 0, 0, 0, 65536}},
        {"looking along +x", {0, 0, 0}, {4, 0, 0}, {0, 1, 0},
         {0, 0, 65536, 0, 0, 65536, 0, 0, -65536, 0, 0, 0, 0, 0, 0, 65536}},
        {"looking down -y with up -z", {0, 5, 0}, {0, 0, 0}, {0, 0, -1},
         {65536, 0, 0, 0, 0, 0, -65536, 0, 0, 65536, 0, -327680, 0, 0, 0, 65536}},
    };
    for (const Case& c : cases) {
        FixedGL::LookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0], c.up[1],
                        c.up[2]);
        const Words got = WordsOf(Top());
        // The normalisation is approximate: within 1/1000 of a word, or 16 units.
        for (int i = 0; i < 16; ++i) {
            // For a 1.0 word (65536) the tolerance is 65.5 units. For zero words the floor of 16
            // applies.
            const double tolerance = std::max(16.0, std::abs(c.expected[i]) / 1000.0);
            EXPECT_NEAR(got[i], c.expected[i], tolerance) << c.what << " word " << i;
        }
    }
}

TEST_F(FixedGLTest, LookAtReplacesTheTopInsteadOfMultiplying) {
    FixedGL::LoadIdentity();
    const float scale[16] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1};
    FixedGL::MultMatrix(scale);
    // Had LookAt multiplied into the top, the result would still carry the scale of 5.
    FixedGL::LookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    EXPECT_EQ(WordsOf(Top()), kIdentity);
}

TEST_F(FixedGLTest, LookAtWithEyeOnCentreGivesZeroRows) {
    // A zero viewing direction zeroes the rotation, and so every translation word too; only word
    // 15 stays 1.0.
    FixedGL::LookAt(1, 1, 1, 1, 1, 1, 0, 1, 0);
    const Words expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536};
    EXPECT_EQ(WordsOf(Top()), expected);
    // Up parallel to the viewing direction leaves the side and up rows zero.
    FixedGL::LookAt(0, 0, 0, 0, 2, 0, 0, 1, 0);
    const Words parallel = WordsOf(Top());
    // The side row is forward × up = 0, and the up row is side × forward = 0. Row 2 is still
    // -forward = (0,-1,0), so word 9 is -1.0 after a length-2 vector is normalised approximately.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(parallel[i], 0) << i;
    EXPECT_NEAR(parallel[9], -65536, 16);
}

TEST_F(FixedGLTest, MultMatrixReadsColumnMajorAndMultipliesOnTheRight) {
    FixedGL::LoadIdentity();
    float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    translate[12] = 2.0f;
    // The float array is column-major, so a[12] (column 3, row 0) becomes word 3, the x
    // translation, as 2.0 = 0x20000.
    FixedGL::MultMatrix(translate);
    EXPECT_EQ(Top().m[3], 0x20000);

    // top = T(2) x S(3): the translation stays unscaled.
    const float scale[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    // The product is top × S, so S acts before the translation: word 0 becomes 3.0, and column 3
    // of T×S is T·(0,0,0,1), which keeps 2.0 rather than 6.0.
    FixedGL::MultMatrix(scale);
    EXPECT_EQ(Top().m[0], 3 << 16);
    EXPECT_EQ(Top().m[3], 0x20000);

    // a[1] is column 0, row 1: word 4.
    FixedGL::LoadIdentity();
    float shear[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shear[1] = 0.5f;
    FixedGL::MultMatrix(shear);
    EXPECT_EQ(Top().m[4], 0x8000);
    EXPECT_EQ(Top().m[1], 0);

    const Words before = WordsOf(Top());
    // A null array leaves the top unchanged.
    FixedGL::MultMatrix(nullptr);
    EXPECT_EQ(WordsOf(Top()), before);
}

TEST_F(FixedGLTest, PushAndPopRestoreTheSavedTop) {
    FixedGL::LoadIdentity();
    // Push copies the current top into the next entry and moves the depth up by one.
    FixedGL::PushMatrix();
    EXPECT_EQ(fixedGLState.stackDepth, 1);
    EXPECT_EQ(WordsOf(Top()), kIdentity);  // the copy
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    FixedGL::MultMatrix(translate);
    EXPECT_EQ(Top().m[3], 7 << 16);
    FixedGL::PopMatrix();
    EXPECT_EQ(fixedGLState.stackDepth, 0);
    EXPECT_EQ(WordsOf(Top()), kIdentity);
    // The popped entry is not cleared.
    EXPECT_EQ(fixedGLState.modelviewStack[1].m[3], 7 << 16);

    // Popping at depth 0 leaves the depth at 0.
    FixedGL::PopMatrix();
    EXPECT_EQ(fixedGLState.stackDepth, 0);
}

TEST_F(FixedGLTest, PushesBeyondTheSixteenEntriesAreIgnored) {
    FixedGL::LoadIdentity();
    // Push i lands on entry i+1 after copying the marker of the entry below it. Once the depth
    // stops at ModelviewStackSize-1, the later pushes only overwrite that last entry, so the check
    // below skips it.
    for (int i = 0; i < 40; ++i) {
        FixedGL::PushMatrix();
        Top().m[3] = i;  // marks the entry the push landed on
    }
    EXPECT_EQ(fixedGLState.stackDepth, ModelviewStackSize - 1);
    for (int depth = 1; depth < ModelviewStackSize - 1; ++depth) {
        EXPECT_EQ(fixedGLState.modelviewStack[depth].m[3], depth - 1) << depth;
    }
    // The 40 pops stop at depth 0, and entry 0 was never marked, so it is still the identity.
    for (int i = 0; i < 40; ++i) FixedGL::PopMatrix();
    EXPECT_EQ(fixedGLState.stackDepth, 0);
    EXPECT_EQ(WordsOf(Top()), kIdentity);
}

TEST_F(FixedGLTest, LoadIdentityReplacesOnlyTheTop) {
    FixedGL::LoadIdentity();
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    FixedGL::MultMatrix(translate);
    FixedGL::PushMatrix();
    FixedGL::LoadIdentity();
    EXPECT_EQ(WordsOf(Top()), kIdentity);
    FixedGL::PopMatrix();
    // The translation of 1.0 made before the push comes back after the pop.
    EXPECT_EQ(Top().m[3], 0x10000);
}

}  // namespace
}  // namespace corvane

// Triangle routine: coverage with the fill convention, rows and clipping, the
// depth test, the light-only stage and the exact interpolation of every
// quantity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/basic_stages.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/triangle_traversal.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace triangle_routine {

using swr::kInlineSlots;

class TriangleRoutineTest : public RoutineTest {};

// The pixels the traversal visits, in its order (rows down, columns right).
PixelList ProbeCoverage(const swr::RasterizerTemplateShaderBase& r, const ClipVertex& a, const ClipVertex& b,
                        const ClipVertex& c) {
    PixelList s;
    for (const ProbePixel& p : ProbeTriangle<0>(r, a, b, c)) s.push_back({p.x, p.y});
    return s;
}

// A rasterizer used only for its clip fields by the probe tests.
swr::RasterizerSubdivAffine ClipOnly(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    swr::RasterizerSubdivAffine r;
    r.SetBufferSize(1 << 15, 1 << 15);
    r.SetClipRect(x, y, w, h);
    return r;
}

TEST_F(TriangleRoutineTest, SmallRightTriangleCoversThreePixelsInEveryRotation) {
    const ClipVertex a = At(0, 0), b = At(0, 32), c = At(32, 0);
    const PixelSet expected = {{0, 0}, {1, 0}, {0, 1}};
    const ClipVertex* orders[3][3] = {{&a, &b, &c}, {&b, &c, &a}, {&c, &a, &b}};
    for (auto& o : orders) {
        Clear();
        Triangle<0, 0>(*o[0], *o[1], *o[2]);
        EXPECT_EQ(Written(), expected);
        EXPECT_EQ(Colour(0, 0), 0xFFFF);
    }
    // The same triangle clockwise on the screen draws nothing.
    Clear();
    Triangle<0, 0>(a, c, b);
    EXPECT_TRUE(Written().empty());
}

TEST_F(TriangleRoutineTest, AreaTestDropsSmallCollinearAndClockwiseTriangles) {
    struct Case {
        const char* what;
        ClipVertex a, b, c;
        PixelSet pixels;
    };
    const Case cases[] = {
        {"doubled area 16 covering a sample", At(-1, -4), At(-1, 4), At(1, 0), {{0, 0}}},
        {"doubled area 15 over the same sample", At(-2, -3), At(-2, 2), At(1, 0), {}},
        {"collinear", At(0, 0), At(64, 64), At(128, 128), {}},
        {"clockwise", At(0, 0), At(320, 0), At(0, 320), {}},
        {"all three in one point", At(40, 40), At(40, 40), At(40, 40), {}},
    };
    for (const Case& c : cases) {
        Clear();
        Triangle<0, 0>(c.a, c.b, c.c);
        EXPECT_EQ(Written(), c.pixels) << c.what;
    }
}

TEST_F(TriangleRoutineTest, RowsRunFromTheCeilingOfTheTopToBeforeTheCeilingOfTheBottom) {
    struct Case {
        bool flatTop;  // else flat bottom
        std::int32_t flatY, apexY;
        std::int32_t firstRow, endRow;  // drawn rows firstRow .. endRow - 1 (the clip starts at row 0)
    };
    const Case cases[] = {
        {true, 8, 640, 1, 40},   {true, 16, 640, 1, 40}, {true, -8, 640, 0, 40}, {true, -16, 640, 0, 40},
        {false, 16, -64, 0, 1},  {false, 17, -64, 0, 2}, {false, 32, -64, 0, 2},
        {true, 17, 31, 0, 0},  // no sample line between top and bottom
    };
    for (const Case& c : cases) {
        Clear();
        // Wide triangles whose flat edge is the top or bottom, so every row has pixels.
        if (c.flatTop) {
            Triangle<0, 0>(At(-200 * 16, c.flatY), At(48 * 16, c.apexY), At(300 * 16, c.flatY));
        } else {
            Triangle<0, 0>(At(48 * 16, c.apexY), At(-200 * 16, c.flatY), At(300 * 16, c.flatY));
        }
        std::set<std::int32_t> rows;
        for (const auto& [x, y] : Written()) rows.insert(y);
        std::set<std::int32_t> expected;
        for (std::int32_t y = c.firstRow; y < c.endRow; ++y) expected.insert(y);
        EXPECT_EQ(rows, expected) << "flat " << c.flatY << " apex " << c.apexY;
    }
}

TEST_F(TriangleRoutineTest, FlatToppedAndFlatBottomedTrianglesMatchTheReference) {
    const ClipVertex shapes[][3] = {
        {At(160, 160), At(320, 480), At(640, 160)},  // flat top, the short upper edge has no rows
        {At(160, 160), At(320, 480), At(640, 480)},  // flat bottom
        {At(160, 168), At(320, 488), At(640, 168)},  // flat top between sample lines
    };
    for (const auto& s : shapes) {
        Clear();
        Triangle<0, 0>(s[0], s[1], s[2]);
        EXPECT_EQ(Written(), ReferenceCoverage(s[0], s[1], s[2], raster));
        EXPECT_FALSE(Written().empty());
    }
}

TEST_F(TriangleRoutineTest, ScanlineMaskKeepsEvenOrOddRows) {
    const ClipVertex a = At(16, 16), b = At(100, 700), c = At(900, 300);
    Triangle<0, 0>(a, b, c);
    const PixelSet all = Written();
    ASSERT_GT(all.size(), 100u);
    for (std::int32_t offset : {0, 1}) {
        Clear();
        raster.scanlineMask = 1;
        raster.scanlineOffset = offset;
        Triangle<0, 0>(a, b, c);
        PixelSet expected;
        for (const auto& p : all) {
            if ((p.second + offset) % 2 == 0) expected.insert(p);
        }
        EXPECT_EQ(Written(), expected) << "offset " << offset;
    }
}

TEST_F(TriangleRoutineTest, RandomTrianglesMatchTheReferenceCoverage) {
    // The traversal alone (probe stage) on many triangles of every kind.
    const swr::RasterizerSubdivAffine clip = ClipOnly(5, 3, 60, 50);
    TriangleGenerator gen(1234, 70, 60);
    int drawn = 0;
    for (int i = 0; i < 25000; ++i) {
        ClipVertex v[3];
        gen.Make(static_cast<TriangleKind>(i % static_cast<int>(TriangleKind::Count)), v);
        const PixelList expected = ReferencePixels(v[0], v[1], v[2], clip);
        const PixelList got = ProbeCoverage(clip, v[0], v[1], v[2]);
        ASSERT_EQ(got, expected) << "triangle " << i << ": (" << v[0].x << "," << v[0].y << ") (" << v[1].x << ","
                                 << v[1].y << ") (" << v[2].x << "," << v[2].y << ")";
        drawn += got.empty() ? 0 : 1;
    }
    EXPECT_GT(drawn, 5000);  // both windings are generated; a good share draws
}

TEST_F(TriangleRoutineTest, RealRoutinesFillExactlyTheReferenceCoverage) {
    // The installed routines of format 0, with and without depth test, write
    // every covered pixel once and nothing else.
    UseBuffers(48, 40);
    FixedGL::Viewport(4, 2, 40, 34);
    TriangleGenerator gen(99, 48, 40);
    for (int i = 0; i < 3000; ++i) {
        ClipVertex v[3];
        gen.Make(static_cast<TriangleKind>(i % static_cast<int>(TriangleKind::Count)), v);
        const PixelSet expected = ReferenceCoverage(v[0], v[1], v[2], raster);
        Clear();
        if (i % 2 == 0) {
            Triangle<0, 0>(v[0], v[1], v[2]);
        } else {
            Triangle<0, 1>(v[0], v[1], v[2]);
        }
        ASSERT_EQ(Written(), expected) << "triangle " << i;
    }
}

TEST_F(TriangleRoutineTest, FansAndStripsWriteSharedEdgesExactlyOnce) {
    const swr::RasterizerSubdivAffine clip = ClipOnly(0, 0, 200, 200);
    TriangleGenerator gen(77, 200, 200);
    std::vector<int> count(200 * 200), reference(200 * 200);
    auto check = [&](const std::vector<std::array<ClipVertex, 3>>& triangles, const char* what, int n) {
        std::fill(count.begin(), count.end(), 0);
        std::fill(reference.begin(), reference.end(), 0);
        for (const auto& t : triangles) {
            for (const auto& [x, y] : ProbeCoverage(clip, t[0], t[1], t[2])) ++count[y * 200 + x];
            for (const auto& [x, y] : ReferencePixels(t[0], t[1], t[2], clip)) ++reference[y * 200 + x];
        }
        for (int i = 0; i < 200 * 200; ++i) {
            ASSERT_EQ(count[i], reference[i]) << what << " " << n << " pixel " << i % 200 << "," << i / 200;
            ASSERT_LE(count[i], 1) << what << " " << n << " pixel " << i % 200 << "," << i / 200;
        }
    };
    for (int n = 0; n < 300; ++n) {
        // A convex polygon drawn as a fan from its first corner.
        const int corners = gen.Range(3, 12);
        const std::int32_t cx = gen.Range(800, 2400), cy = gen.Range(800, 2400), radius = gen.Range(8, 1200);
        std::vector<double> angles;
        for (int k = 0; k < corners; ++k) angles.push_back(gen.Range(0, 62831) / 10000.0);
        std::sort(angles.begin(), angles.end());
        std::vector<ClipVertex> poly;
        for (double a : angles) {
            poly.push_back(At(cx + static_cast<std::int32_t>(std::lround(radius * std::cos(a))),
                              cy - static_cast<std::int32_t>(std::lround(radius * std::sin(a)))));
        }
        std::vector<std::array<ClipVertex, 3>> fan;
        for (int k = 2; k < corners; ++k) fan.push_back({poly[0], poly[k - 1], poly[k]});
        check(fan, "fan", n);

        // A strip over a ribbon: bottom and top rows of points, x increasing.
        std::vector<ClipVertex> strip;
        std::int32_t x = gen.Range(0, 200);
        for (int k = 0; k < 2 * gen.Range(2, 8); ++k) {
            x += gen.Range(0, 300);
            const std::int32_t y = (k % 2 == 0) ? gen.Range(1800, 2600) : gen.Range(400, 1400);
            strip.push_back(At(x, y));
        }
        std::vector<std::array<ClipVertex, 3>> tris;
        for (std::size_t i = 2; i < strip.size(); ++i) {
            if (i % 2 == 0) {
                tris.push_back({strip[i - 2], strip[i - 1], strip[i]});
            } else {
                tris.push_back({strip[i - 1], strip[i - 2], strip[i]});
            }
        }
        check(tris, "strip", n);
    }
}

// ---- Depth -------------------------------------------------------------------

TEST_F(TriangleRoutineTest, DepthTestPassesOnGreaterOrEqualAndWritesTheHighHalf) {
    struct Case {
        std::uint16_t stored;
        std::int32_t z;
        bool drawn;
    };
    const Case cases[] = {
        {0xFFFF, 0x7FFFFFFF, true},                                 // far plane passes everything
        {0x1234, 0x12340000, true},                                 // equal: the later triangle wins
        {0x1234, 0x1234FFFF, true},                                 // the fraction does not count
        {0x1233, 0x12340000, false},                                // nearer stored depth wins
        {0x7FFF, static_cast<std::int32_t>(0x80000000u), false},    // negative z is far (high half 0x8000)
        {0x8000, static_cast<std::int32_t>(0x80000000u), true},
        {0x0000, 0, true},
    };
    for (const Case& c : cases) {
        Clear(0, c.stored);
        Triangle<0, 1>(At(0, 0, c.z), At(0, 320, c.z), At(320, 0, c.z));
        EXPECT_EQ(Colour(3, 3), c.drawn ? 0xFFFF : 0) << std::hex << c.stored << " " << c.z;
        EXPECT_EQ(Depth(3, 3), c.drawn ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(c.z) >> 16) : c.stored);
    }
}

TEST_F(TriangleRoutineTest, DepthTestedTrianglesHideEachOtherWhicheverComesFirst) {
    // A far and a near triangle overlapping: the near one shows in either order,
    // and the depth-less member leaves the depth buffer alone.
    const ClipVertex far[3] = {At(0, 0, 0x60000000), At(0, 640, 0x60000000), At(640, 0, 0x60000000)};
    const ClipVertex near[3] = {At(320, 320, 0x20000000, {0x10000}), At(640, 640, 0x20000000, {0x10000}),
                                At(1280, 0, 0x20000000, {0x10000})};
    for (int order = 0; order < 2; ++order) {
        Clear();
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (order == 0)) {
                Triangle<0, 1>(far[0], far[1], far[2]);
            } else {
                Triangle<2, 1>(near[0], near[1], near[2]);  // colour (1.0, 0, 0): red
            }
        }
        EXPECT_EQ(Colour(30, 20), 0xF800) << order;
        EXPECT_EQ(Depth(30, 20), 0x2000);
        EXPECT_EQ(Colour(5, 5), 0xFFFF);
        EXPECT_EQ(Depth(5, 5), 0x6000);
    }
    Clear();
    Triangle<0, 0>(far[0], far[1], far[2]);
    for (std::uint16_t d : depth) ASSERT_EQ(d, 0xFFFF);
}

// ---- Format 1 ------------------------------------------------------------------

TEST_F(TriangleRoutineTest, LightOnlyFormatWritesTheGreyOfTheClampedLevel) {
    struct Case {
        std::int32_t light;
        std::uint16_t colour;
    };
    const Case cases[] = {
        {255 << 16, 0xFFFF}, {300 << 16, 0xFFFF},    {0x7FFFFFFF, 0xFFFF}, {128 << 16, 0x7BEF},
        {31 << 16, 0x18E3},  {(31 << 16) + 0xFFFF, 0x18E3}, {0x8000, 0x0000},     {-(5 << 16), 0x0000},
        {static_cast<std::int32_t>(0x80000000u), 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swr::GreyFromLight(c.light), c.colour) << c.light;
        Clear();
        Triangle<1, 0>(At(0, 0, 0, {c.light}), At(0, 320, 0, {c.light}), At(320, 0, 0, {c.light}));
        EXPECT_EQ(Colour(2, 2), c.colour) << c.light;
    }
}

TEST_F(TriangleRoutineTest, LightIsInterpolatedUnclampedAndClampedPerPixel) {
    // Light from -100 to 400 across the triangle: every pixel shows the grey of
    // its own interpolated value, so both clamps and the ramp between appear.
    const ClipVertex a = At(0, 0, 0, {-(100 << 16)}), b = At(0, 1200, 0, {-(100 << 16)}),
                     c = At(1400, 0, 0, {400 << 16});
    Triangle<1, 0>(a, b, c);
    const auto probed = ProbeTriangle<swr::InlineSlotMask(1, 0)>(raster, a, b, c);
    ASSERT_FALSE(probed.empty());
    std::set<std::uint16_t> seen;
    for (const ProbePixel& p : probed) {
        ASSERT_EQ(Colour(p.x, p.y), swr::GreyFromLight(p.v[1])) << p.x << "," << p.y;
        seen.insert(Colour(p.x, p.y));
    }
    EXPECT_TRUE(seen.count(0x0000));
    EXPECT_TRUE(seen.count(0xFFFF));
    EXPECT_GT(seen.size(), 20u);
}

// ---- Interpolation -------------------------------------------------------------

// The value a quantity must have at pixel (x, y), in closed form: the left edge's
// start value plus whole rows of y gradient and whole columns of x gradient.
// `exact` is cleared when the edge start products of the routine would leave 32
// bits (the only place where its arithmetic is not modular).
struct Oracle {
    const ClipVertex* v[3];
    const std::int32_t (*q)[kInlineSlots];  // per-vertex quantities, received order
    std::int32_t xg[kInlineSlots], yg[kInlineSlots];

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    static std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

    Oracle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const std::int32_t (*quantities)[kInlineSlots])
        : v{&a, &b, &c}, q(quantities) {
        const std::int32_t area = static_cast<std::int32_t>(DoubledArea64(a, b, c));
        const __int128 negInverse = -static_cast<__int128>(FixedReciprocal24(area));
        for (int i = 0; i < kInlineSlots; ++i) {
            // The differences of values are 32-bit words, as the routine takes them.
            const __int128 ca = static_cast<std::int32_t>(static_cast<std::uint32_t>(q[2][i]) - static_cast<std::uint32_t>(q[0][i]));
            const __int128 ab = static_cast<std::int32_t>(static_cast<std::uint32_t>(q[0][i]) - static_cast<std::uint32_t>(q[1][i]));
            const __int128 xCross = __int128{a.y - b.y} * ca - ab * __int128{c.y - a.y};
            const __int128 yCross = ab * __int128{c.x - a.x} - ca * __int128{a.x - b.x};
            // Bits 28 to 59 of the products.
            xg[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>((xCross * negInverse) >> 28)));
            yg[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>((yCross * negInverse) >> 28)));
        }
    }

    // The left edge of row y: the edge spanning it with the interior to its
    // right. Answers its upper vertex, first row and first column.
    struct Start {
        int vertex;
        std::int64_t row, column;
    };
    Start LeftEdge(std::int32_t y) const {
        for (int e = 0; e < 3; ++e) {
            int pi = e, qi = (e + 1) % 3;
            const int ri = (e + 2) % 3;
            if (v[pi]->y > v[qi]->y) std::swap(pi, qi);
            const ClipVertex& p = *v[pi];
            const ClipVertex& qv = *v[qi];
            const ClipVertex& r = *v[ri];
            if (p.y == qv.y) continue;
            const std::int64_t r0 = CeilDiv(p.y, 16);
            if (y < r0 || y >= CeilDiv(qv.y, 16)) continue;
            const std::int64_t cross = std::int64_t{qv.x - p.x} * (r.y - p.y) - std::int64_t{qv.y - p.y} * (r.x - p.x);
            if (cross >= 0) continue;  // the third corner lies to the left: a right edge
            const std::int64_t dx = qv.x - p.x, dy = qv.y - p.y;
            return {pi, r0, CeilDiv(std::int64_t{p.x} * dy + dx * (16 * r0 - p.y), 16 * dy)};
        }
        ADD_FAILURE() << "no left edge on row " << y;
        return {0, 0, 0};
    }

    std::int32_t Value(const Start& s, int i, std::int32_t x, std::int32_t y, bool& exact) const {
        const ClipVertex& p = *v[s.vertex];
        const std::int64_t across = std::int64_t{xg[i]} * (16 * s.column - p.x);
        const std::int64_t down = std::int64_t{yg[i]} * (16 * s.row - p.y);
        exact = across >= INT32_MIN && across <= INT32_MAX && down >= INT32_MIN && down <= INT32_MAX;
        const std::int64_t value = std::int64_t{q[s.vertex][i]} + FloorDiv(across, 16) + FloorDiv(down, 16) +
                                   (y - s.row) * yg[i] + (x - s.column) * xg[i];
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
    }
};

TEST_F(TriangleRoutineTest, EveryQuantityMatchesTheClosedFormAtEveryPixel) {
    const swr::RasterizerSubdivAffine clip = ClipOnly(0, 0, 128, 96);
    TriangleGenerator gen(4321, 128, 96);
    int checked = 0, skipped = 0;
    for (int n = 0; n < 2500; ++n) {
        ClipVertex v[3];
        gen.Make(static_cast<TriangleKind>(n % static_cast<int>(TriangleKind::Count)), v);
        if (n % 4 == 0) {
            for (ClipVertex& c : v) c = At(c.x / 8, c.y / 8);  // small triangles: steep gradients
        }
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        std::int32_t q[3][kInlineSlots];
        for (auto& row : q) {
            for (std::int32_t& w : row) {
                w = (gen.Next() % 3 == 0) ? static_cast<std::int32_t>(gen.Next() << 1)
                                          : gen.Range(-(1 << 24), 1 << 24);
            }
        }
        for (int k = 0; k < 3; ++k) {
            v[k].z = q[k][0];
            for (int i = 1; i < kInlineSlots; ++i) v[k].varyings[i - 1] = q[k][i];
        }
        const auto pixels = ProbeTriangle<0x1FF>(clip, v[0], v[1], v[2]);
        if (pixels.empty()) continue;
        const Oracle oracle(v[0], v[1], v[2], q);
        for (const ProbePixel& p : pixels) {
            const Oracle::Start start = oracle.LeftEdge(p.y);
            for (int i = 0; i < kInlineSlots; ++i) {
                bool exact = true;
                const std::int32_t expected = oracle.Value(start, i, p.x, p.y, exact);
                if (!exact) {
                    ++skipped;
                    continue;
                }
                ++checked;
                ASSERT_EQ(p.v[i], expected) << "triangle " << n << " quantity " << i << " at " << p.x << "," << p.y
                                            << " vertices (" << v[0].x << "," << v[0].y << ") (" << v[1].x << ","
                                            << v[1].y << ") (" << v[2].x << "," << v[2].y << ") values " << q[0][i]
                                            << " " << q[1][i] << " " << q[2][i] << " gradients " << oracle.xg[i]
                                            << " " << oracle.yg[i];
            }
        }
    }
    EXPECT_GT(checked, 300000);
    EXPECT_LT(skipped, checked / 10);
}

TEST_F(TriangleRoutineTest, InterpolatedValuesLieOnThePlaneThroughTheVertices) {
    // Independent of the routine's formulas: the plane through the three
    // vertex values, within the rounding of the gradients (toward minus infinity)
    // and of the inverse area.
    const swr::RasterizerSubdivAffine clip = ClipOnly(0, 0, 128, 96);
    TriangleGenerator gen(555, 128, 96);
    int checked = 0;
    for (int n = 0; n < 2000; ++n) {
        ClipVertex v[3];
        gen.Make(TriangleKind::General, v);
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        for (ClipVertex& c : v) c.varyings[0] = gen.Range(-(1 << 22), 1 << 22);
        const auto pixels = ProbeTriangle<0x2>(clip, v[0], v[1], v[2]);
        const double area = static_cast<double>(DoubledArea64(v[0], v[1], v[2]));
        const double bx = v[1].x - v[0].x, by = v[1].y - v[0].y, cx = v[2].x - v[0].x, cy = v[2].y - v[0].y;
        const double db = v[1].varyings[0] - v[0].varyings[0], dc = v[2].varyings[0] - v[0].varyings[0];
        const double alpha = (db * cy - dc * by) / -area, beta = (dc * bx - db * cx) / -area;  // per 28.4 unit
        // The inverse area is good to about 1/6000, and to a unit of its own
        // 24 fraction bits for large areas.
        const double relative = 2.5e-4 + 2.0 * area / 4294967296.0;
        for (const ProbePixel& p : pixels) {
            const double sx = 16.0 * p.x - v[0].x, sy = 16.0 * p.y - v[0].y;
            const double plane = v[0].varyings[0] + alpha * sx + beta * sy;
            // Each row starts from the upper vertex of its left edge: measure from the farthest.
            double reach = 0;
            for (const ClipVertex& c : v) {
                reach = std::max(reach, (std::abs(16.0 * p.x - c.x) + std::abs(16.0 * p.y - c.y)) / 16.0 + 2.0);
            }
            const double tolerance = 4.0 + 2.0 * reach + 16.0 * (std::abs(alpha) + std::abs(beta)) * reach * relative;
            ASSERT_NEAR(p.v[1], plane, tolerance) << "triangle " << n << " at " << p.x << "," << p.y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST_F(TriangleRoutineTest, ClippingChangesNoValueOfTheRemainingPixels) {
    // Rows above the clip rectangle are skipped in one step and columns left of
    // it by x gradient times the skipped width; both must give exactly what the
    // unclipped walk gives there.
    const swr::RasterizerSubdivAffine full = ClipOnly(0, 0, 1 << 14, 1 << 14);
    TriangleGenerator gen(8080, 128, 96);
    int compared = 0;
    for (int n = 0; n < 1500; ++n) {
        ClipVertex v[3];
        gen.Make(static_cast<TriangleKind>(n % static_cast<int>(TriangleKind::Count)), v);
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        for (ClipVertex& c : v) {
            c.z = static_cast<std::int32_t>(gen.Next() << 1);
            for (int i = 0; i < 8; ++i) c.varyings[i] = static_cast<std::int32_t>(gen.Next() * 2654435761u);
        }
        std::map<std::pair<int, int>, ProbePixel> all;
        for (const ProbePixel& p : ProbeTriangle<0x1FF>(full, v[0], v[1], v[2])) all[{p.x, p.y}] = p;
        const std::int32_t x0 = gen.Range(0, 110), y0 = gen.Range(0, 80);
        const swr::RasterizerSubdivAffine part = ClipOnly(x0, y0, gen.Range(0, 60), gen.Range(0, 40));
        std::size_t inside = 0;
        for (const auto& [xy, p] : all) {
            inside += (xy.first >= part.clipMinX && xy.first < part.clipMaxX && xy.second >= part.clipMinY &&
                       xy.second < part.clipMaxY);
        }
        const auto clipped = ProbeTriangle<0x1FF>(part, v[0], v[1], v[2]);
        ASSERT_EQ(clipped.size(), inside) << n;
        for (const ProbePixel& p : clipped) {
            const auto it = all.find({p.x, p.y});
            ASSERT_NE(it, all.end());
            for (int i = 0; i < kInlineSlots; ++i) ASSERT_EQ(p.v[i], it->second.v[i]) << n << " quantity " << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 50000);
}

// ---- Robustness ----------------------------------------------------------------

TEST_F(TriangleRoutineTest, ExtremeCoordinatesNeverWriteOutsideTheClipRectangle) {
    UseBuffers(64, 48);
    FixedGL::Viewport(10, 8, 30, 20);
    TriangleGenerator gen(31337, 64, 48);
    const auto started = std::chrono::steady_clock::now();
    for (int n = 0; n < 4000; ++n) {
        ClipVertex v[3];
        for (ClipVertex& c : v) {
            switch (gen.Next() % 4) {
                case 0: c = At(static_cast<std::int32_t>(gen.Next() << 1), static_cast<std::int32_t>(gen.Next() << 1)); break;
                case 1: c = At(INT32_MIN + gen.Range(0, 64), INT32_MAX - gen.Range(0, 64)); break;
                case 2: c = At(gen.Range(-1 << 27, 1 << 27), gen.Range(-1 << 27, 1 << 27)); break;
                default: c = At(gen.Range(-1600, 2600), gen.Range(-1600, 2600)); break;
            }
            c.z = static_cast<std::int32_t>(gen.Next());
            for (std::int32_t& w : c.varyings) w = static_cast<std::int32_t>(gen.Next() << 1);
        }
        Clear(0x1234, 0xFFFF);
        switch (n % 4) {
            case 0: Triangle<0, 0>(v[0], v[1], v[2]); break;
            case 1: Triangle<2, 1>(v[0], v[1], v[2]); break;
            case 2: Triangle<1, 1>(v[0], v[1], v[2]); break;
            default: Triangle<3, 0>(v[0], v[1], v[2]); break;
        }
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                if (x >= 10 && x < 40 && y >= 8 && y < 28) continue;
                ASSERT_EQ(Colour(x, y), 0x1234) << n << " at " << x << "," << y;
                ASSERT_EQ(Depth(x, y), 0xFFFF) << n << " at " << x << "," << y;
            }
        }
    }
    // Rows above the clip rectangle are stepped over at once, so even triangles
    // millions of rows tall cost no more than their visible part.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST_F(TriangleRoutineTest, TrianglesTallerThanTheLimitAreDropped) {
    // 2^22 pixels and more; one just below the limit with its top far above the
    // screen still draws.
    Triangle<0, 0>(At(-1000, -(1 << 26)), At(-1000, 16 * 40), At(1 << 20, 16 * 40));
    EXPECT_TRUE(Written().empty());
    Triangle<0, 0>(At(0, -(1 << 25)), At(0, 16 * 40), At(16 * 80, 16 * 40));
    EXPECT_FALSE(Written().empty());
}

TEST_F(TriangleRoutineTest, WithoutBuffersNothingIsDrawn) {
    FixedGL::InitContext(nullptr, nullptr, width, height);
    raster.SetBufferSize(width, height);  // even with a clip rectangle left behind
    raster.SetClipRect(0, 0, width, height);
    Triangle<0, 0>(At(0, 0), At(0, 320), At(320, 0));
    Triangle<6, 1>(At(0, 0), At(0, 320), At(320, 0));
    for (std::uint16_t c : colour) ASSERT_EQ(c, 0);
}

TEST_F(TriangleRoutineTest, ClipRectangleReachingPastTheBuffersDrawsNothing) {
    // The clip fields set by hand, around the bounds SetClipRect keeps.
    const std::int32_t rects[][4] = {{0, 0, width + 1, height}, {0, 0, width, height + 1}, {-1, 0, width, height}, {0, -3, 8, 8}};
    for (const auto& rect : rects) {
        raster.clipMinX = rect[0], raster.clipMinY = rect[1], raster.clipMaxX = rect[2], raster.clipMaxY = rect[3];
        Triangle<0, 0>(At(-100, -100), At(-100, 16 * 200), At(16 * 200, -100));
        Line<2, 1>(At(0, 0, 0, {0x10000}), At(16 * 50, 16 * 30, 0, {0x10000}));
        Point<0, 1>(At(16, 16));
        const swr::GradientSet<swr::kSpanSlots> g{};
        swr::EdgeStepper<swr::kSpanSlots> left{}, right{};
        left.gradients = right.gradients = &g;
        right.x = width;
        raster.RasterSpan<0, 0>(left, right, raster.clipMinX, raster.clipMaxX);
        EXPECT_TRUE(Written().empty()) << rect[0] << "," << rect[1] << " " << rect[2] << "," << rect[3];
    }
    // The span routine keeps to the clip rectangle whatever bounds it is handed.
    FixedGL::Viewport(4, 4, 10, 10);
    const swr::GradientSet<swr::kSpanSlots> g{};
    swr::EdgeStepper<swr::kSpanSlots> left{}, right{};
    left.gradients = right.gradients = &g;
    left.x = -50;
    right.x = 500;
    for (std::int32_t row : {-1, 3, 4, 13, 14, 100}) {
        left.row = right.row = row;
        raster.RasterSpan<0, 0>(left, right, -100, 1000);
    }
    PixelSet expected;
    for (std::int32_t y : {4, 13}) {
        for (std::int32_t x = 4; x < 14; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(Written(), expected);
}

}  // namespace triangle_routine
}  // namespace corvane::swr_test

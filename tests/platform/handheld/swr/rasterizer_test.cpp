// Rasterizer classes: construction, clip rectangle, routine dispatch, formats.
#include "platform/handheld/swr/rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/handheld/swr/vertex_format.h"

namespace corvane::swr {
namespace {

// A rasterizer whose routines are its own members, installed the way the routine
// family is: through the member-pointer slots.
class ProbeRasterizer : public RasterizerSubdivAffine {
public:
    // One entry per routine call, holding that call's vertex pointers, in call order.
    std::vector<std::vector<const ClipVertex*>> calls;

    void RecordTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) { calls.push_back({a, b, c}); }
    void RecordLine(const ClipVertex* a, const ClipVertex* b) { calls.push_back({a, b}); }
    void RecordPoint(const ClipVertex* v) { calls.push_back({v}); }

    // Casts the derived members to the base's routine pointer types and stores them in the slots
    // the draw calls dispatch through.
    void Install() {
        triangleRoutine = static_cast<TriangleRoutine>(&ProbeRasterizer::RecordTriangle);
        lineRoutine = static_cast<LineRoutine>(&ProbeRasterizer::RecordLine);
        pointRoutine = static_cast<PointRoutine>(&ProbeRasterizer::RecordPoint);
    }
};

TEST(RasterizerSubdivAffine, StartsWithAnEmptyClipAndNoRoutines) {
    RasterizerSubdivAffine r;
    EXPECT_EQ(r.clipMinX, 0);
    EXPECT_EQ(r.clipMinY, 0);
    EXPECT_EQ(r.clipMaxX, 0);
    EXPECT_EQ(r.clipMaxY, 0);
    EXPECT_EQ(r.scanlineOffset, 0);
    EXPECT_EQ(r.scanlineMask, 0);
    EXPECT_EQ(r.varyingCount, 0);
    EXPECT_EQ(r.triangleRoutine, nullptr);
    EXPECT_EQ(r.lineRoutine, nullptr);
    EXPECT_EQ(r.pointRoutine, nullptr);
    EXPECT_EQ(r.perspectiveSpanEnable, 1);
    EXPECT_EQ(r.minSpanArea, 0);
    EXPECT_EQ(r.GetVaryingCount(), 0);

    // With no routine installed every draw call does nothing.
    ClipVertex v{};
    // Called through the interface, as a pipeline would; the test passes if the calls simply
    // return.
    IRasterizer& base = r;
    base.DrawTriangle(&v, &v, &v);
    base.DrawLine(&v, &v);
    base.DrawPoint(&v);
}

TEST(RasterizerSubdivAffine, DrawCallsReachTheInstalledRoutinesInOrder) {
    ProbeRasterizer r;
    r.Install();
    ClipVertex a{}, b{}, c{};
    IRasterizer& base = r;
    base.DrawTriangle(&a, &b, &c);
    base.DrawLine(&b, &a);
    base.DrawPoint(&c);
    // Each draw reaches its own routine once, with the pointers in the order given.
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0], (std::vector<const ClipVertex*>{&a, &b, &c}));
    EXPECT_EQ(r.calls[1], (std::vector<const ClipVertex*>{&b, &a}));
    EXPECT_EQ(r.calls[2], (std::vector<const ClipVertex*>{&c}));
}

// The clip takes min = max(x, 0) and max = x + width, each then bounded to 0 and the buffer size,
// without forcing max above min. For example, (-10, -5, 30, 20) gives 0, 0 to 20, 15.
TEST(RasterizerSubdivAffine, ClipRectIsBoundedAtZeroAndByTheBuffers) {
    struct Case {
        std::int32_t x, y, w, h;
        std::int32_t minX, minY, maxX, maxY;
    };
    const Case large[] = {
        {-10, -5, 30, 20, 0, 0, 20, 15},
        {-40, 0, 30, 20, 0, 0, 0, 20},  // wholly left: clipMaxX 0, empty
        {5, 6, 0, 0, 5, 6, 5, 6},       // zero size: empty
        {100, 100, -50, -50, 100, 100, 50, 50},  // negative size: max below min, empty
    };
    RasterizerSubdivAffine r;
    r.SetBufferSize(1000, 1000);
    for (const Case& c : large) {
        r.SetClipRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.clipMinX, c.minX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMinY, c.minY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMaxX, c.maxX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMaxY, c.maxY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }

    const Case screen[] = {
        {0, 0, 320, 240, 0, 0, 320, 240},
        {300, 200, 100, 100, 300, 200, 320, 240},
        {-10, -10, 1000, 1000, 0, 0, 320, 240},
        {400, 300, 10, 10, 320, 240, 320, 240},
        {INT32_MAX, INT32_MAX, 10, 10, 320, 240, 0, 0},  // x + width wraps negative
        {INT32_MIN, 0, INT32_MAX, 5, 0, 0, 0, 5},
    };
    // The same kind of rectangles are now bounded by a 320 x 240 buffer, so min edges are cut to
    // 320 and 240 as well.
    r.SetBufferSize(320, 240);
    for (const Case& c : screen) {
        r.SetClipRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.clipMinX, c.minX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMinY, c.minY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMaxX, c.maxX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(r.clipMaxY, c.maxY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // Never outside the buffers.
        EXPECT_LE(r.clipMaxX, 320);
        EXPECT_LE(r.clipMaxY, 240);
    }
}

// Before SetBufferSize the rasterizer behaves as if its buffer had no size, so even a screen-sized
// rectangle comes out empty.
TEST(RasterizerSubdivAffine, WithoutBuffersEveryClipRectIsEmpty) {
    RasterizerSubdivAffine r;
    r.SetClipRect(0, 0, 320, 240);
    EXPECT_LE(r.clipMaxX, r.clipMinX);
    EXPECT_LE(r.clipMaxY, r.clipMinY);
    r.SetBufferSize(-5, -5);  // a negative size counts as none
    r.SetClipRect(0, 0, 320, 240);
    EXPECT_EQ(r.clipMaxX, 0);
    EXPECT_EQ(r.clipMaxY, 0);
}

// Texture takes two slots, colour three and light one. Texture comes first, so colour starts at 2
// when textured, and in every row with light it is the last slot, count - 1.
TEST(VertexFormat, VaryingCountsAndPositions) {
    struct Row {
        std::int32_t format, count, colourAt, lightAt;
    };
    const Row rows[] = {
        {FormatPlain, 0, 0, -1},        {FormatLight, 1, 0, 0},          {FormatColour, 3, 0, 2},
        {FormatColourLight, 4, 0, 3},   {FormatTexture, 2, 2, 1},        {FormatTextureLight, 3, 2, 2},
        {FormatTextureColour, 5, 2, 4}, {FormatTextureColourLight, 6, 2, 5},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(VaryingCountOf(r.format), r.count) << r.format;
        // Positions are checked only for formats that have that part, so the other rows' colourAt
        // and lightAt are not used.
        if (r.format & FormatBitColour) {
            EXPECT_EQ(VaryingIndexColour(r.format), r.colourAt) << r.format;
        }
        if (r.format & FormatBitLight) {
            EXPECT_EQ(VaryingIndexLight(r.format), r.lightAt) << r.format;
        }
    }
}

}  // namespace
}  // namespace corvane::swr

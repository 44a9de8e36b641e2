// Buffers and helpers for the rasterizer routine tests: a fixture that gives the
// GL layer small buffers of its own, a probe pixel stage that records the values
// each pixel receives, and an independent reference for triangle coverage.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/triangle_traversal.h"

namespace corvane::swr_test {

// A projected vertex: x, y in 28.4, z and the varying words in 16.16.
inline ClipVertex At(std::int32_t x, std::int32_t y, std::int32_t z = 0,
                     std::initializer_list<std::int32_t> varyings = {}, std::int32_t w = 0x10000) {
    ClipVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    int i = 0;
    for (std::int32_t word : varyings) v.varyings[i++] = word;
    return v;
}

using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;  // (x, y)

class RoutineTest : public testing::Test {
public:  // the cases of a test take the draw helpers by member pointer
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> colour;
    std::vector<std::uint16_t> depth;
    swr::RasterizerSubdivAffine& raster = fixedGLState.rasterizer;

    void SetUp() override { UseBuffers(96, 80); }

    void TearDown() override {
        // The buffers die with the fixture; leave nothing pointing at them.
        FixedGL::BindTexture(nullptr, 0, 0);
        FixedGL::InitContext(nullptr, nullptr, 0, 0);
        raster.scanlineOffset = 0;
        raster.scanlineMask = 0;
        raster.minSpanArea = 0;
    }

    // Buffers of w x h pixels, colour 0 and depth 0xFFFF; the clip rectangle is
    // the whole buffer.
    void UseBuffers(std::int32_t w, std::int32_t h) {
        width = w;
        height = h;
        colour.assign(static_cast<std::size_t>(w) * h, 0);
        depth.assign(static_cast<std::size_t>(w) * h, 0xFFFF);
        FixedGL::InitContext(colour.data(), depth.data(), w, h);
        FixedGL::Viewport(0, 0, w, h);
    }

    void Clear(std::uint16_t c = 0, std::uint16_t d = 0xFFFF) {
        std::fill(colour.begin(), colour.end(), c);
        std::fill(depth.begin(), depth.end(), d);
    }

    std::uint16_t& Colour(std::int32_t x, std::int32_t y) { return colour[static_cast<std::size_t>(y) * width + x]; }
    std::uint16_t& Depth(std::int32_t x, std::int32_t y) { return depth[static_cast<std::size_t>(y) * width + x]; }

    // Pixels whose colour differs from `background`.
    PixelSet Written(std::uint16_t background = 0) const {
        PixelSet s;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                if (colour[static_cast<std::size_t>(y) * width + x] != background) s.insert({x, y});
            }
        }
        return s;
    }

    template <int F, int Z>
    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
        raster.SelectShader<F, Z>();
        raster.DrawTriangle(&a, &b, &c);
    }
    template <int F, int Z>
    void Line(const ClipVertex& a, const ClipVertex& b) {
        raster.SelectShader<F, Z>();
        raster.DrawLine(&a, &b);
    }
    template <int F, int Z>
    void Point(const ClipVertex& v) {
        raster.SelectShader<F, Z>();
        raster.DrawPoint(&v);
    }
};

// ---- Probe stage ---------------------------------------------------------------

struct ProbePixel {
    std::int32_t x, y;
    std::int32_t v[swr::kInlineSlots];  // inline layout: z at 0, varyings from 1
};

// Records every pixel the traversal visits with its values; writes nothing.
class ProbeStage {
public:
    static constexpr bool kPlainFill = false;
    std::int32_t pitch = 1 << 16;
    mutable std::vector<ProbePixel> pixels;

    std::size_t RowBase(std::int32_t row) const { return static_cast<std::size_t>(row) * pitch; }
    void Pixel(std::size_t i, const std::int32_t* v) const {
        ProbePixel p{static_cast<std::int32_t>(i % pitch), static_cast<std::int32_t>(i / pitch), {}};
        for (int k = 0; k < swr::kInlineSlots; ++k) p.v[k] = v[k];
        pixels.push_back(p);
    }
};

// The inline traversal of the routine family with the probe as its pixel stage.
// Mask selects the carried positions (z at 0, varyings from 1); unused values
// are recorded as whatever the row held, so compare only carried positions.
template <std::uint32_t Mask>
std::vector<ProbePixel> ProbeTriangle(const swr::RasterizerTemplateShaderBase& r, const ClipVertex& a,
                                      const ClipVertex& b, const ClipVertex& c) {
    ProbeStage stage;
    const std::int32_t area = swr::DrawableArea(r, a, b, c);
    if (area == 0) return {};
    swr::InlineRows<ProbeStage, Mask> rows(r, stage);
    swr::TraverseTriangle<swr::kInlineSlots, Mask>(r, a, b, c, area, rows);
    return stage.pixels;
}

// ---- Reference coverage ----------------------------------------------------------

// Independent of the routine: 64-bit edge functions at the sample point
// (16x, 16y) of each pixel, inside when every edge function is positive, or zero
// on a left edge (the interior to its right) or a top edge (horizontal, the
// interior below). Triangles with a doubled area of 15 or less cover nothing.
inline std::int64_t DoubledArea64(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    return std::int64_t{b.y - a.y} * (c.x - a.x) - std::int64_t{b.x - a.x} * (c.y - a.y);
}

inline bool ReferenceCovers(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, std::int32_t x,
                            std::int32_t y) {
    if (DoubledArea64(a, b, c) <= 15) return false;
    const std::int64_t sx = std::int64_t{16} * x, sy = std::int64_t{16} * y;
    const ClipVertex* v[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const ClipVertex& p = *v[e];
        const ClipVertex& q = *v[(e + 1) % 3];
        const std::int64_t ex = std::int64_t{q.y} - p.y;   // dE/dx
        const std::int64_t ey = -(std::int64_t{q.x} - p.x);  // dE/dy
        const std::int64_t value = ex * (sx - p.x) + ey * (sy - p.y);
        if (value < 0) return false;
        if (value == 0 && !(ex > 0 || (ex == 0 && ey > 0))) return false;
    }
    return true;
}

using PixelList = std::vector<std::pair<std::int32_t, std::int32_t>>;  // (x, y), rows in order, then columns

// The reference's pixels inside the clip rectangle, row by row.
inline PixelList ReferencePixels(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                                 const swr::RasterizerTemplateShaderBase& r) {
    PixelList s;
    if (DoubledArea64(a, b, c) <= 15) return s;
    const std::int64_t minX = std::min({a.x, b.x, c.x}) >> 4, maxX = (std::max({a.x, b.x, c.x}) >> 4) + 1;
    const std::int64_t minY = std::min({a.y, b.y, c.y}) >> 4, maxY = (std::max({a.y, b.y, c.y}) >> 4) + 1;
    for (std::int64_t y = std::max<std::int64_t>(minY, r.clipMinY); y <= maxY && y < r.clipMaxY; ++y) {
        for (std::int64_t x = std::max<std::int64_t>(minX, r.clipMinX); x <= maxX && x < r.clipMaxX; ++x) {
            if (ReferenceCovers(a, b, c, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
                s.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
        }
    }
    return s;
}

// The reference's pixels inside the clip rectangle.
inline PixelSet ReferenceCoverage(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                                  const swr::RasterizerTemplateShaderBase& r) {
    const PixelList list = ReferencePixels(a, b, c, r);
    return PixelSet(list.begin(), list.end());
}

}  // namespace corvane::swr_test

namespace corvane::swr_test {

// Random triangles of several kinds around a w x h pixel area, in 28.4.
enum class TriangleKind { General, SubPixel, Sliver, OnGrid, FlatEdge, Count };

class TriangleGenerator {
public:
    explicit TriangleGenerator(std::uint64_t seed, std::int32_t w, std::int32_t h) : state_(seed), w_(w), h_(h) {}

    std::uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    std::int32_t Range(std::int32_t lo, std::int32_t hi) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(Next() % span));
    }

    // Three vertices (any winding) of the given kind, reaching up to a third of
    // the area beyond each side, so many are clipped.
    void Make(TriangleKind kind, ClipVertex (&v)[3]) {
        const std::int32_t x0 = -16 * w_ / 3, x1 = 16 * w_ + 16 * w_ / 3;
        const std::int32_t y0 = -16 * h_ / 3, y1 = 16 * h_ + 16 * h_ / 3;
        switch (kind) {
            case TriangleKind::General:
                for (ClipVertex& c : v) c = At(Range(x0, x1), Range(y0, y1));
                break;
            case TriangleKind::SubPixel: {
                const std::int32_t cx = Range(0, 16 * w_), cy = Range(0, 16 * h_);
                for (ClipVertex& c : v) c = At(cx + Range(-24, 24), cy + Range(-24, 24));
                break;
            }
            case TriangleKind::Sliver: {
                v[0] = At(Range(x0, x1), Range(y0, y1));
                v[1] = At(Range(x0, x1), Range(y0, y1));
                const std::int32_t t = Range(0, 256);
                v[2] = At(v[0].x + (v[1].x - v[0].x) * t / 256 + Range(-6, 6),
                          v[0].y + (v[1].y - v[0].y) * t / 256 + Range(-6, 6));
                break;
            }
            case TriangleKind::OnGrid:
                // Vertices on whole and half pixels: sample points fall on edges and corners.
                for (ClipVertex& c : v) c = At(8 * Range(x0 / 8, x1 / 8), 8 * Range(y0 / 8, y1 / 8));
                break;
            default: {
                // Two vertices on one row (flat top or flat bottom), often on a sample line.
                const std::int32_t y = (Next() & 1) ? 16 * Range(0, h_) : Range(y0, y1);
                v[0] = At(Range(x0, x1), y);
                v[1] = At(Range(x0, x1), y);
                v[2] = At(Range(x0, x1), Range(y0, y1));
                break;
            }
        }
    }

private:
    std::uint64_t state_;
    std::int32_t w_, h_;
};

}  // namespace corvane::swr_test

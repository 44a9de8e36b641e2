// The set-up and traversal that every triangle routine shares: reject, area
// test, gradients, vertex sort, edge set-up and the walk down the rows. The
// routines differ only in their attribute set (a mask of positions) and in what
// a row does (the inline pixel loop or the perspective span routine).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"

namespace corvane::swr {

// Triangles this tall (2^22 pixels) or taller are dropped: their 32-bit edge
// arithmetic could no longer step exactly, and no viewport of the handheld comes
// near it. Below it every edge denominator stays under 2^30.
inline constexpr std::int64_t kMaxTriangleHeight = std::int64_t{1} << 26;  // 28.4 units

// ceil(v / 16): the first pixel row (or column) whose sample line is not above v.
constexpr std::int32_t CeilPixel(std::int32_t v) noexcept {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(v) + 15) >> 4);
}

// Trivial reject and area test: the doubled area (1/256 square pixel) of a
// triangle that is drawn, or 0 for one that is not (outside the clip
// rectangle, clockwise, collinear or under 16/256 of a square pixel).
inline std::int32_t DrawableArea(const RasterizerTemplateShaderBase& r, const ClipVertex& a, const ClipVertex& b,
                                 const ClipVertex& c) noexcept {
    const std::int32_t minX = std::min({a.x, b.x, c.x});
    const std::int32_t maxX = std::max({a.x, b.x, c.x});
    const std::int32_t minY = std::min({a.y, b.y, c.y});
    const std::int32_t maxY = std::max({a.y, b.y, c.y});
    if ((minX >> 4) >= r.clipMaxX || (minY >> 4) >= r.clipMaxY || (maxX >> 4) < r.clipMinX ||
        (maxY >> 4) < r.clipMinY) {
        return 0;
    }
    if (static_cast<std::int64_t>(maxY) - minY >= kMaxTriangleHeight) return 0;
    const std::int32_t area = WrapSub(WrapMul(WrapSub(b.y, a.y), WrapSub(c.x, a.x)),
                                      WrapMul(WrapSub(b.x, a.x), WrapSub(c.y, a.y)));
    return area > 15 ? area : 0;
}

// Per-vertex quantities of the inline path: z at position 0, the varying words from 1.
template <std::uint32_t Mask>
void InlineVertexQuantities(const ClipVertex& v, std::int32_t (&q)[kInlineSlots]) noexcept {
    ForEachSlot<Mask>([&](auto i) {
        if constexpr (i == kInlineDepthSlot) {
            q[i] = v.z;
        } else {
            q[i] = v.varyings[i - kInlineFirstVarying];
        }
    });
}

// Per-vertex quantities of the span path: 1/w, z, and each varying word times 1/w.
template <std::uint32_t Mask>
void SpanVertexQuantities(const ClipVertex& v, std::int32_t (&q)[kSpanSlots]) noexcept {
    // Only a member with varyings needs 1/w (format 0 carries at most z).
    constexpr bool kNeedsInverseW = (Mask & ~(1u << kSpanDepthSlot)) != 0;
    std::int32_t inverseW = 0;
    if constexpr (kNeedsInverseW) inverseW = FixedReciprocal(v.w);
    ForEachSlot<Mask>([&](auto i) {
        if constexpr (i == kSpanInverseWSlot) {
            q[i] = inverseW;
        } else if constexpr (i == kSpanDepthSlot) {
            q[i] = v.z;
        } else {
            q[i] = FixedMul(v.varyings[i - kSpanFirstVarying], inverseW);
        }
    });
}

// x and y gradients of every carried quantity from its values at the received
// vertices. The cross products and the product with the negated inverse area
// are taken modulo 2^64 (unsigned); the gradient is bits 28 to 59.
template <int N, std::uint32_t Mask>
void ComputeGradients(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const std::int32_t (&qa)[N],
                      const std::int32_t (&qb)[N], const std::int32_t (&qc)[N], std::int32_t area,
                      GradientSet<N>& g) noexcept {
    const std::uint64_t negInverse =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(WrapNeg(FixedReciprocal24(area))));
    const std::int64_t ayby = WrapSub(a.y, b.y);
    const std::int64_t cyay = WrapSub(c.y, a.y);
    const std::int64_t cxax = WrapSub(c.x, a.x);
    const std::int64_t axbx = WrapSub(a.x, b.x);
    ForEachSlot<Mask>([&](auto i) {
        const std::int64_t ca = WrapSub(qc[i], qa[i]);
        const std::int64_t ab = WrapSub(qa[i], qb[i]);
        const std::uint64_t xCross = static_cast<std::uint64_t>(ayby * ca) - static_cast<std::uint64_t>(ab * cyay);
        const std::uint64_t yCross = static_cast<std::uint64_t>(ab * cxax) - static_cast<std::uint64_t>(ca * axbx);
        g.dx[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>((xCross * negInverse) >> 28));
        g.dy[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>((yCross * negInverse) >> 28));
    });
}

// Sets up the edge from upper vertex p to lower vertex q at its first row; an
// edge without rows gets rowsLeft 0 and nothing else.
template <int N, std::uint32_t Mask>
void SetUpEdge(const ClipVertex& p, const ClipVertex& q, const std::int32_t (&qp)[N], const GradientSet<N>& g,
               EdgeStepper<N>& e) noexcept {
    const std::int32_t firstRow = CeilPixel(p.y);
    e.gradients = &g;
    e.row = firstRow;
    e.rowsLeft = CeilPixel(q.y) - firstRow;
    if (e.rowsLeft <= 0) {
        e.rowsLeft = 0;
        return;
    }
    const std::int32_t dx = WrapSub(q.x, p.x);
    const std::int32_t dy = WrapSub(q.y, p.y);
    e.denominator = WrapMul(16, dy);
    const std::int32_t down = WrapSub(WrapShl(firstRow, 4), p.y);  // 0..15: p to the row's sample line
    const std::int32_t numerator =
        WrapAdd(WrapAdd(WrapMul(p.x, dy), WrapMul(dx, down)), WrapSub(e.denominator, 1));
    FloorDivMod(numerator, e.denominator, e.x, e.remainder);
    FloorDivMod(WrapMul(16, dx), e.denominator, e.xStep, e.remainderStep);
    const std::int32_t across = WrapSub(WrapShl(e.x, 4), p.x);
    ForEachSlot<Mask>([&](auto i) {
        e.values[i] = WrapAdd(WrapAdd(qp[i], WrapMul(g.dx[i], across) >> 4), WrapMul(g.dy[i], down) >> 4);
        e.rowSteps[i] = WrapAdd(g.dy[i], WrapMul(g.dx[i], e.xStep));
    });
}

// One row down. Mask names the values that are stepped (none on a right edge,
// whose values are never read).
template <int N, std::uint32_t Mask>
inline void AdvanceEdge(EdgeStepper<N>& e) noexcept {
    e.remainder = WrapAdd(e.remainder, e.remainderStep);
    e.x = WrapAdd(e.x, e.xStep);
    ForEachSlot<Mask>([&](auto i) { e.values[i] = WrapAdd(e.values[i], e.rowSteps[i]); });
    e.row = WrapAdd(e.row, 1);
    e.rowsLeft = WrapSub(e.rowsLeft, 1);
    if (e.remainder >= e.denominator) {
        e.x = WrapAdd(e.x, 1);
        e.remainder = WrapSub(e.remainder, e.denominator);
        ForEachSlot<Mask>([&](auto i) { e.values[i] = WrapAdd(e.values[i], e.gradients->dx[i]); });
    }
}

// k rows down at once, with exactly the result of k single steps: the
// remainder carries once per denominator reached (0 < denominator < 2^30 and
// 0 <= remainder, remainder step < denominator on every edge with rows).
template <int N, std::uint32_t Mask>
inline void AdvanceEdgeRows(EdgeStepper<N>& e, std::int32_t k) noexcept {
    const std::int64_t total = e.remainder + static_cast<std::int64_t>(k) * e.remainderStep;
    const auto carries = static_cast<std::int32_t>(total / e.denominator);
    e.remainder = static_cast<std::int32_t>(total - static_cast<std::int64_t>(carries) * e.denominator);
    e.x = WrapAdd(e.x, WrapAdd(WrapMul(k, e.xStep), carries));
    ForEachSlot<Mask>([&](auto i) {
        e.values[i] = WrapAdd(e.values[i], WrapAdd(WrapMul(k, e.rowSteps[i]), WrapMul(carries, e.gradients->dx[i])));
    });
    e.row = WrapAdd(e.row, k);
    e.rowsLeft = WrapSub(e.rowsLeft, k);
}

// Walks `count` rows between two edges that stand on the same row. Answers false
// once the rows have passed the bottom of the clip rectangle: nothing below can
// be drawn.
template <int N, std::uint32_t Mask, class Rows>
bool WalkRows(const RasterizerTemplateShaderBase& r, EdgeStepper<N>& left, EdgeStepper<N>& right, std::int32_t count,
              Rows& rows) {
    if (count <= 0) return true;
    // Rows above the clip rectangle are not drawn; step over them in one go.
    if (left.row < r.clipMinY) {
        const auto k = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(r.clipMinY) - left.row));
        AdvanceEdgeRows<N, Mask>(left, k);
        AdvanceEdgeRows<N, 0>(right, k);
        count -= k;
    }
    for (; count > 0; --count) {
        const std::int32_t row = left.row;
        if (row >= r.clipMaxY) return false;
        if ((WrapAdd(row, r.scanlineOffset) & r.scanlineMask) == 0) rows.Row(left, right);
        AdvanceEdge<N, Mask>(left);
        AdvanceEdge<N, 0>(right);
    }
    return true;
}

// The whole traversal of a drawable triangle (area from DrawableArea) received
// in counter-clockwise screen order. Rows supplies the per-vertex quantities and
// draws each row that passes the row skip test and the row clip.
template <int N, std::uint32_t Mask, class Rows>
void TraverseTriangle(const RasterizerTemplateShaderBase& r, const ClipVertex& a, const ClipVertex& b,
                      const ClipVertex& c, std::int32_t area, Rows& rows) {
    std::int32_t qa[N]{}, qb[N]{}, qc[N]{};
    rows.VertexQuantities(a, qa);
    rows.VertexQuantities(b, qb);
    rows.VertexQuantities(c, qc);
    GradientSet<N> g{};
    if constexpr (Mask != 0) ComputeGradients<N, Mask>(a, b, c, qa, qb, qc, area, g);

    // Sorted by y; the long edge (top to bottom) lies on the right exactly when
    // the sorted order is a rotation of the received one.
    struct Corner {
        const ClipVertex* v;
        const std::int32_t (*q)[N];
    };
    const Corner ca{&a, &qa}, cb{&b, &qb}, cc{&c, &qc};
    Corner top, mid, bottom;
    bool longLeft;
    if (a.y < b.y) {
        if (a.y < c.y) {
            if (b.y < c.y) {
                top = ca, mid = cb, bottom = cc, longLeft = false;
            } else {
                top = ca, mid = cc, bottom = cb, longLeft = true;
            }
        } else {
            top = cc, mid = ca, bottom = cb, longLeft = false;
        }
    } else if (b.y >= c.y) {
        top = cc, mid = cb, bottom = ca, longLeft = true;
    } else if (a.y < c.y) {
        top = cb, mid = ca, bottom = cc, longLeft = true;
    } else {
        top = cb, mid = cc, bottom = ca, longLeft = false;
    }

    EdgeStepper<N> upper{}, longEdge{}, lower{};
    SetUpEdge<N, Mask>(*top.v, *mid.v, *top.q, g, upper);
    SetUpEdge<N, Mask>(*top.v, *bottom.v, *top.q, g, longEdge);
    SetUpEdge<N, Mask>(*mid.v, *bottom.v, *mid.q, g, lower);
    if (longEdge.rowsLeft == 0) return;

    if (longLeft) {
        if (!WalkRows<N, Mask>(r, longEdge, upper, upper.rowsLeft, rows)) return;
        WalkRows<N, Mask>(r, longEdge, lower, lower.rowsLeft, rows);
    } else {
        if (!WalkRows<N, Mask>(r, upper, longEdge, upper.rowsLeft, rows)) return;
        WalkRows<N, Mask>(r, lower, longEdge, lower.rowsLeft, rows);
    }
}

// The inline (affine) row: every quantity stepped linearly across the row and
// the stage run at each column inside the clip rectangle. Stage supplies
// RowBase(row), Pixel(index, values) and kPlainFill (with FillWhite).
template <class Stage, std::uint32_t Mask>
class InlineRows {
public:
    InlineRows(const RasterizerTemplateShaderBase& r, const Stage& stage) noexcept : r_(r), stage_(stage) {}

    void VertexQuantities(const ClipVertex& v, std::int32_t (&q)[kInlineSlots]) const noexcept {
        InlineVertexQuantities<Mask>(v, q);
    }

    void Row(const EdgeStepper<kInlineSlots>& left, const EdgeStepper<kInlineSlots>& right) const noexcept {
        const std::int32_t start = std::max(left.x, r_.clipMinX);
        const std::int32_t end = std::min(right.x, r_.clipMaxX);
        if (start >= end) return;
        const std::size_t base = stage_.RowBase(left.row);
        if constexpr (Stage::kPlainFill) {
            stage_.FillWhite(base + static_cast<std::size_t>(start), base + static_cast<std::size_t>(end));
        } else {
            std::int32_t v[kInlineSlots]{};
            std::int32_t step[kInlineSlots]{};
            ForEachSlot<Mask>([&](auto i) {
                v[i] = left.values[i];
                step[i] = left.gradients->dx[i];
            });
            if (left.x < r_.clipMinX) {
                const std::int32_t skipped = WrapSub(r_.clipMinX, left.x);
                ForEachSlot<Mask>([&](auto i) { v[i] = WrapAdd(v[i], WrapMul(step[i], skipped)); });
            }
            for (std::int32_t x = start; x < end; ++x) {
                stage_.Pixel(base + static_cast<std::size_t>(x), v);
                ForEachSlot<Mask>([&](auto i) { v[i] = WrapAdd(v[i], step[i]); });
            }
        }
    }

private:
    const RasterizerTemplateShaderBase& r_;
    const Stage& stage_;
};

}  // namespace corvane::swr

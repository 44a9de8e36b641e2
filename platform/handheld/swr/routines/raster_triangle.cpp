// RasterTriangle<F,Z>: the sixteen triangle routines, one per vertex format and
// depth setting, each the shared traversal with its own attribute set and pixel
// stage.
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/pixel_stage.h"
#include "platform/handheld/swr/routines/triangle_traversal.h"

namespace corvane::swr {

namespace {

// Span-path rows: each row goes to the span routine of the same F and Z.
template <int F, int Z>
class SpanRows {
public:
    // Holds the rasterizer by reference, so a SpanRows must not outlive it.
    explicit SpanRows(RasterizerSubdivAffine& r) noexcept : r_(r) {}

    void VertexQuantities(const ClipVertex& v, std::int32_t (&q)[kSpanSlots]) const noexcept {
        // Fills only the span-path positions that the format and depth setting carry: 1/w, z and
        // each varying word times 1/w.
        SpanVertexQuantities<SpanSlotMask(F, Z)>(v, q);
    }

    void Row(const EdgeStepper<kSpanSlots>& left, const EdgeStepper<kSpanSlots>& right) const {
        // Hands over the whole clip width; RasterSpan clamps the row to left.x..right.x and the
        // clip bounds, and drops rows outside the clip rectangle.
        r_.RasterSpan<F, Z>(left, right, r_.clipMinX, r_.clipMaxX);
    }

private:
    RasterizerSubdivAffine& r_;
};

}  // namespace

template <int F, int Z>
void RasterizerSubdivAffine::RasterTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) {
    const std::int32_t area = DrawableArea(*this, *a, *b, *c);
    // A zero area marks a triangle that lies outside the clip rectangle, or is clockwise,
    // collinear, too small or too tall; nothing is set up for it.
    if (area == 0) return;
    const PixelStage<F, Z> stage(fixedGLState, *this);
    if (!stage.Ready()) return;
    // The perspective span path is taken only when it is enabled and the doubled area, in 1/256
    // square pixels, reaches minSpanArea; smaller triangles use the affine inline rows.
    if (perspectiveSpanEnable != 0 && area >= minSpanArea) {
        SpanRows<F, Z> rows(*this);
        TraverseTriangle<kSpanSlots, SpanSlotMask(F, Z)>(*this, *a, *b, *c, area, rows);
    } else {
        InlineRows<PixelStage<F, Z>, InlineSlotMask(F, Z)> rows(*this, stage);
        TraverseTriangle<kInlineSlots, InlineSlotMask(F, Z)>(*this, *a, *b, *c, area, rows);
    }
}

#define CORVANE_SWR_TRIANGLE(F)                                                                              \
    template void RasterizerSubdivAffine::RasterTriangle<F, 0>(const ClipVertex*, const ClipVertex*,          \
                                                               const ClipVertex*);                            \
    template void RasterizerSubdivAffine::RasterTriangle<F, 1>(const ClipVertex*, const ClipVertex*, const ClipVertex*);
CORVANE_SWR_TRIANGLE(0)
CORVANE_SWR_TRIANGLE(1)
CORVANE_SWR_TRIANGLE(2)
CORVANE_SWR_TRIANGLE(3)
CORVANE_SWR_TRIANGLE(4)
CORVANE_SWR_TRIANGLE(5)
CORVANE_SWR_TRIANGLE(6)
CORVANE_SWR_TRIANGLE(7)
#undef CORVANE_SWR_TRIANGLE

}  // namespace corvane::swr

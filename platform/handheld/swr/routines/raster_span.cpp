// RasterSpan<F,Z>: the perspective-correct row of the span path, one per vertex
// format and depth setting.
#include <algorithm>

#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/pixel_stage.h"
#include "platform/handheld/swr/routines/span_routine.h"

namespace corvane::swr {

template <int F, int Z>
void RasterizerSubdivAffine::RasterSpan(const EdgeStepper<kSpanSlots>& left, const EdgeStepper<kSpanSlots>& right,
                                        std::int32_t minX, std::int32_t maxX) {
    // The triangle routine hands over rows and bounds inside the clip rectangle;
    // other callers are held to it too.
    if (left.row < clipMinY || left.row >= clipMaxY) return;
    const PixelStage<F, Z> stage(fixedGLState, *this);
    if (!stage.Ready()) return;
    DrawSpan<SpanSlotMask(F, Z)>(stage, left, right, std::max(minX, clipMinX), std::min(maxX, clipMaxX));
}

#define CORVANE_SWR_SPAN(F)                                                                                   \
    template void RasterizerSubdivAffine::RasterSpan<F, 0>(const EdgeStepper<kSpanSlots>&,                     \
                                                           const EdgeStepper<kSpanSlots>&, std::int32_t,       \
                                                           std::int32_t);                                      \
    template void RasterizerSubdivAffine::RasterSpan<F, 1>(const EdgeStepper<kSpanSlots>&,                     \
                                                           const EdgeStepper<kSpanSlots>&, std::int32_t, std::int32_t);
CORVANE_SWR_SPAN(0)
CORVANE_SWR_SPAN(1)
CORVANE_SWR_SPAN(2)
CORVANE_SWR_SPAN(3)
CORVANE_SWR_SPAN(4)
CORVANE_SWR_SPAN(5)
CORVANE_SWR_SPAN(6)
CORVANE_SWR_SPAN(7)
#undef CORVANE_SWR_SPAN

}  // namespace corvane::swr

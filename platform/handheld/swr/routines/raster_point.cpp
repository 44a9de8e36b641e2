// RasterPoint<F,Z>: one projected vertex as the single pixel that contains it,
// with the vertex's own values and the format's pixel stage.
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/pixel_stage.h"

namespace corvane::swr {

// Draws one vertex as the pixel whose column and row are its 28.4 coordinates shifted down by 4,
// that is floored; a vertex at x = 37 (2.3125 pixels) lands in column 2. The clip rectangle and
// the row skip test are checked before the stage is built, so a rejected point never reads the
// buffers. The stage gets the vertex's z and varying words unchanged, in the inline layout.
template <int F, int Z>
void RasterizerTemplateShaderBase::RasterPoint(const ClipVertex* p) {
    const std::int32_t x = p->x >> 4, y = p->y >> 4;
    if (x < clipMinX || x >= clipMaxX || y < clipMinY || y >= clipMaxY) return;
    if ((WrapAdd(y, scanlineOffset) & scanlineMask) != 0) return;
    const PixelStage<F, Z> stage(fixedGLState, *this);
    if (!stage.Ready()) return;
    // Positions outside the format's mask stay 0; the stage never reads them.
    std::int32_t v[kInlineSlots]{};
    ForEachSlot<InlineSlotMask(F, Z)>([&](auto i) {
        if constexpr (i == kInlineDepthSlot) {
            v[i] = p->z;
        } else {
            v[i] = p->varyings[i - kInlineFirstVarying];
        }
    });
    stage.Pixel(stage.RowBase(y) + static_cast<std::size_t>(x), v);
}

#define CORVANE_SWR_POINT(F)                                                     \
    template void RasterizerTemplateShaderBase::RasterPoint<F, 0>(const ClipVertex*); \
    template void RasterizerTemplateShaderBase::RasterPoint<F, 1>(const ClipVertex*);
CORVANE_SWR_POINT(0)
CORVANE_SWR_POINT(1)
CORVANE_SWR_POINT(2)
CORVANE_SWR_POINT(3)
CORVANE_SWR_POINT(4)
CORVANE_SWR_POINT(5)
CORVANE_SWR_POINT(6)
CORVANE_SWR_POINT(7)
#undef CORVANE_SWR_POINT

}  // namespace corvane::swr

// RasterLine<F,Z>: the sixteen line routines; z and the format's varying words
// are stepped linearly in screen space (lines have no 1/w).
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/line_routine.h"
#include "platform/handheld/swr/routines/pixel_stage.h"

namespace corvane::swr {

template <int F, int Z>
void RasterizerTemplateShaderBase::RasterLine(const ClipVertex* a, const ClipVertex* b) {
    const PixelStage<F, Z> stage(fixedGLState, *this);
    if (!stage.Ready()) return;
    DrawLineSteps<InlineSlotMask(F, Z)>(*this, stage, *a, *b);
}

#define CORVANE_SWR_LINE(F)                                                                                   \
    template void RasterizerTemplateShaderBase::RasterLine<F, 0>(const ClipVertex*, const ClipVertex*);        \
    template void RasterizerTemplateShaderBase::RasterLine<F, 1>(const ClipVertex*, const ClipVertex*);
CORVANE_SWR_LINE(0)
CORVANE_SWR_LINE(1)
CORVANE_SWR_LINE(2)
CORVANE_SWR_LINE(3)
CORVANE_SWR_LINE(4)
CORVANE_SWR_LINE(5)
CORVANE_SWR_LINE(6)
CORVANE_SWR_LINE(7)
#undef CORVANE_SWR_LINE

}  // namespace corvane::swr

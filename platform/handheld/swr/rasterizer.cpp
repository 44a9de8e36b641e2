// Rasterizer dispatch and clip rectangle.
#include "platform/handheld/swr/rasterizer.h"

#include <algorithm>

#include "platform/handheld/swr/fixed_math.h"

namespace corvane::swr {

std::int32_t RasterizerTemplateShaderBase::GetVaryingCount() { return varyingCount; }

void RasterizerTemplateShaderBase::SetClipRect(std::int32_t x, std::int32_t y, std::int32_t width,
                                               std::int32_t height) {
    // Each corner is clamped to 0 and then to the buffer size. For example, x = -10 and width = 50
    // on a 320-wide buffer give columns 0 to 39. A negative width gives max below min, which is an
    // empty rectangle.
    clipMinX = std::min(std::max(x, 0), bufferWidth);
    clipMinY = std::min(std::max(y, 0), bufferHeight);
    clipMaxX = std::min(std::max(WrapAdd(x, width), 0), bufferWidth);
    clipMaxY = std::min(std::max(WrapAdd(y, height), 0), bufferHeight);
}

// Negative sizes become 0, and SetClipRect then makes every rectangle empty.
void RasterizerTemplateShaderBase::SetBufferSize(std::int32_t width, std::int32_t height) noexcept {
    bufferWidth = std::max(width, 0);
    bufferHeight = std::max(height, 0);
}

// Until SelectShader installs a routine, lines and points are dropped.
void RasterizerTemplateShaderBase::DrawLine(const ClipVertex* a, const ClipVertex* b) {
    if (lineRoutine != nullptr) (this->*lineRoutine)(a, b);
}

void RasterizerTemplateShaderBase::DrawPoint(const ClipVertex* v) {
    if (pointRoutine != nullptr) (this->*pointRoutine)(v);
}

// Only this class's SelectShader installs triangleRoutine, so calling the base SelectShader alone
// leaves triangles undrawn.
void RasterizerSubdivAffine::DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) {
    if (triangleRoutine != nullptr) (this->*triangleRoutine)(a, b, c);
}

}  // namespace corvane::swr

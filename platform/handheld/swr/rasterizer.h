// The rasterizer classes: what every pixel routine obeys (clip rectangle,
// scanline filter) and the routine slots of the current vertex format and
// depth-test setting.
#pragma once

#include <cstdint>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/vertex_format.h"

namespace corvane::swr {

// The interface the geometry pipeline draws through.
class IRasterizer {
public:
    virtual ~IRasterizer() = default;
    virtual std::int32_t GetVaryingCount() = 0;
    virtual void SetClipRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // Projected vertices, in counter-clockwise screen order.
    virtual void DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) = 0;
    virtual void DrawLine(const ClipVertex* a, const ClipVertex* b) = 0;
    virtual void DrawPoint(const ClipVertex* v) = 0;

protected:
    constexpr IRasterizer() noexcept = default;
    IRasterizer(const IRasterizer&) = default;
    IRasterizer& operator=(const IRasterizer&) = default;
};

class RasterizerTemplateShaderBase : public IRasterizer {
public:
    using LineRoutine = void (RasterizerTemplateShaderBase::*)(const ClipVertex*, const ClipVertex*);
    using PointRoutine = void (RasterizerTemplateShaderBase::*)(const ClipVertex*);

    // Pixels that may be written: columns clipMinX..clipMaxX-1, rows clipMinY..clipMaxY-1.
    std::int32_t clipMinX = 0;
    std::int32_t clipMinY = 0;
    std::int32_t clipMaxX = 0;
    std::int32_t clipMaxY = 0;
    // Row y is skipped when ((y + scanlineOffset) & scanlineMask) != 0.
    std::int32_t scanlineOffset = 0;
    std::int32_t scanlineMask = 0;
    std::int32_t varyingCount = 0;
    LineRoutine lineRoutine = nullptr;
    PointRoutine pointRoutine = nullptr;
    // Size of the buffers the routines write (pixels per row, rows). The clip
    // rectangle is kept inside it so no routine can write past the buffers; both
    // are 0, and every rectangle empty, until the buffers are known.
    std::int32_t bufferWidth = 0;
    std::int32_t bufferHeight = 0;

    constexpr RasterizerTemplateShaderBase() noexcept = default;

    std::int32_t GetVaryingCount() override;
    // min corner max(x, 0), max(y, 0); max corner max(x + width, 0), max(y + height, 0)
    // (exclusive); all four then bounded by the buffer size.
    void SetClipRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void DrawLine(const ClipVertex* a, const ClipVertex* b) override;
    void DrawPoint(const ClipVertex* v) override;

    // Records the buffer size; takes effect with the next SetClipRect.
    void SetBufferSize(std::int32_t width, std::int32_t height) noexcept;

    // The routine family, one instance per vertex format F and depth flag Z.
    template <int F, int Z>
    void RasterLine(const ClipVertex* a, const ClipVertex* b);
    template <int F, int Z>
    void RasterPoint(const ClipVertex* v);

    // Installs the line and point routines and the varying count of (F, Z).
    template <int F, int Z>
    void SelectShader() noexcept {
        static_assert(F >= 0 && F < VertexFormatCount && (Z == 0 || Z == 1));
        varyingCount = VaryingCountOf(F);
        lineRoutine = &RasterizerTemplateShaderBase::RasterLine<F, Z>;
        pointRoutine = &RasterizerTemplateShaderBase::RasterPoint<F, Z>;
    }
};

class RasterizerSubdivAffine : public RasterizerTemplateShaderBase {
public:
    using TriangleRoutine = void (RasterizerSubdivAffine::*)(const ClipVertex*, const ClipVertex*,
                                                            const ClipVertex*);

    TriangleRoutine triangleRoutine = nullptr;
    // 1: triangles whose doubled area reaches minSpanArea are filled through the
    // perspective span routine; 0: always the affine path.
    std::uint8_t perspectiveSpanEnable = 1;
    std::int32_t minSpanArea = 0;

    constexpr RasterizerSubdivAffine() noexcept = default;

    void DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) override;

    template <int F, int Z>
    void RasterTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c);
    // One row of a triangle on the perspective span path: the pixels from the left
    // edge's x up to the right edge's x, within clipMinX..clipMaxX - 1. Reads the
    // row, x, values and x gradients of the left stepper and only x of the right.
    template <int F, int Z>
    void RasterSpan(const EdgeStepper<kSpanSlots>& left, const EdgeStepper<kSpanSlots>& right, std::int32_t minX,
                    std::int32_t maxX);

    // Installs the whole routine set of (F, Z).
    template <int F, int Z>
    void SelectShader() noexcept {
        RasterizerTemplateShaderBase::SelectShader<F, Z>();
        triangleRoutine = &RasterizerSubdivAffine::RasterTriangle<F, Z>;
    }
};

}  // namespace corvane::swr

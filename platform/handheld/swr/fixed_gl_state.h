// The one global record of the fixed-point GL layer.
#pragma once

#include <cstdint>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/geometry_pipeline.h"
#include "platform/handheld/swr/grow_array.h"
#include "platform/handheld/swr/rasterizer.h"

namespace corvane {

inline constexpr std::int32_t ModelviewStackSize = 16;

// Render targets: the colour buffer holds RGB565 pixels (red in bits 15-11), the
// depth buffer unsigned 16-bit depths (smaller is nearer); pixel (x, y) of either
// is element y * pitch + x. Both belong to the handheld display.
struct FixedGLState {
    std::uint16_t* depthBuffer = nullptr;
    std::uint16_t* colourBuffer = nullptr;
    std::int32_t pitch = 0;
    swr::RasterizerSubdivAffine rasterizer;
    GeometryPipeline pipeline{&rasterizer, &combined, lightDirection};
    FixedMatrix projection{};
    FixedMatrix modelviewStack[ModelviewStackSize]{};
    FixedMatrix combined{};  // projection x modelview top, read by the vertex transform
    std::int32_t lightDirection[3]{};
    std::int32_t lightingEnabled = 0;
    std::int32_t depthTestEnabled = 0;
    std::int32_t stackDepth = 0;  // index of the modelview top
    std::int32_t listBeingBuilt = 0;  // -1 = none; 0 until the context is made
    swr::GrowArray<BatchList> batchLists{128, 512};
    std::uint16_t* texturePixels = nullptr;
    std::uint16_t colourKey = 0;
    std::uint8_t colourKeyEnabled = 0;
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    // Rows of both buffers, recorded when the context is made, so the clip
    // rectangle can be kept inside them.
    std::int32_t bufferHeight = 0;
    // The rectangle last given to FixedGL::Viewport, unclipped; the clip
    // rectangle is derived from it whenever the buffers change.
    std::int32_t viewportX = 0;
    std::int32_t viewportY = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;

    constexpr FixedGLState() noexcept = default;
    FixedGLState(const FixedGLState&) = delete;
    FixedGLState& operator=(const FixedGLState&) = delete;
};

// Constant-initialized: valid before any static initializer runs, and released
// at program exit.
extern FixedGLState fixedGLState;

}  // namespace corvane

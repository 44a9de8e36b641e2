// The pixel stage of each vertex format and depth setting: what one pixel does
// with the current values of its primitive. Every routine kind (triangle row,
// span, line, point) of one format runs the same stage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/basic_stages.h"
#include "platform/handheld/swr/routines/colour_formats.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/texture_colour_format.h"
#include "platform/handheld/swr/routines/texture_colour_light_format.h"
#include "platform/handheld/swr/routines/texture_formats.h"
#include "platform/handheld/swr/vertex_format.h"

namespace corvane::swr {

// F and Z are fixed at compile time: no pixel tests the format or the depth flag.
// The buffers and the texture are read once per primitive.
template <int F, int Z>
class PixelStage {
public:
    static constexpr bool kTextured = (F & FormatBitTexture) != 0;
    static constexpr bool kDepth = Z != 0;
    // Format 0 without depth test writes white and needs no values at all.
    static constexpr bool kPlainFill = F == 0 && Z == 0;

    PixelStage(const FixedGLState& s, const RasterizerTemplateShaderBase& r) noexcept
        : colour_(s.colourBuffer), depth_(s.depthBuffer), pitch_(s.pitch > 0 ? static_cast<std::size_t>(s.pitch) : 0) {
        // The routines write only inside the clip rectangle; one that does not lie
        // inside the buffers (a rasterizer set up by hand) draws nothing.
        inside_ = r.clipMinX >= 0 && r.clipMinY >= 0 && r.clipMaxX <= s.pitch && r.clipMaxY <= s.bufferHeight;
        if constexpr (kTextured) {
            if (TextureSampler::Usable(s.texturePixels, s.textureWidth, s.textureHeight)) {
                texture_ = TextureSampler(s.texturePixels, s.textureWidth, s.textureHeight, s.colourKey,
                                          s.colourKeyEnabled);
            }
        }
    }

    // Drawing before the buffers exist, or a textured format without a texture,
    // draws nothing rather than touching a null pointer.
    bool Ready() const noexcept {
        if (!inside_ || colour_ == nullptr) return false;
        if (kDepth && depth_ == nullptr) return false;
        if (kTextured && texture_.pixels == nullptr) return false;
        return true;
    }

    std::size_t RowBase(std::int32_t row) const noexcept { return static_cast<std::size_t>(row) * pitch_; }

    // One pixel at buffer index i; v holds z at position 0 and the varying words
    // from position 1 (the inline layout of the attribute set).
    void Pixel(std::size_t i, const std::int32_t* v) const noexcept {
        if constexpr (kDepth) {
            if (!DepthTestAndWrite(depth_, i, v[kInlineDepthSlot])) return;
        }
        const std::int32_t* w = v + kInlineFirstVarying;
        if constexpr (F == FormatPlain) {
            colour_[i] = 0xFFFF;
        } else if constexpr (F == FormatLight) {
            colour_[i] = GreyFromLight(w[0]);
        } else if constexpr (F == FormatColour) {
            colour_[i] = VertexColour(w[0], w[1], w[2]);
        } else if constexpr (F == FormatColourLight) {
            colour_[i] = LitVertexColour(w[0], w[1], w[2], w[3]);
        } else {
            const std::uint16_t t = texture_.Fetch(w[0], w[1]);
            if (texture_.Keyed(t)) return;
            if constexpr (F == FormatTexture || F == FormatTextureLight) {
                colour_[i] = t;  // format 5 carries the light but does not use it
            } else if constexpr (F == FormatTextureColour) {
                colour_[i] = ModulatedTexel(t, w[2], w[3], w[4]);
            } else {
                colour_[i] = LitModulatedTexel(t, w[2], w[3], w[4], w[5]);
            }
        }
    }

    // Pixels from..to-1 of format 0 without depth test.
    void FillWhite(std::size_t from, std::size_t to) const noexcept {
        static_assert(kPlainFill);
        std::fill(colour_ + from, colour_ + to, std::uint16_t{0xFFFF});
    }

private:
    std::uint16_t* colour_;
    std::uint16_t* depth_;
    std::size_t pitch_;
    bool inside_ = false;
    TextureSampler texture_{};
};

}  // namespace corvane::swr

// Sprite and font pictures from files, and the alpha masks of the pixel collisions.
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx2d/bmp_reader.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "gfx2d/png_file.h"
#include "platform/desktop/render/texture_upload.h"

namespace corvane {

namespace {

// The slot's sizes are i16: the largest power-of-two side they can hold.
constexpr std::int32_t kLargestSlotSide = 16384;

}  // namespace

std::uint8_t OpenGLHalcyon::LoadSpriteImage(std::int32_t n, const char* fileName, std::int32_t colourKey,
                                            std::uint8_t normalMap) {
    if (n < 0 || n >= kSpriteCount) return 0;
    FreeSprite(n);
    RgbaImage picture;
    if (!LoadBmpImage(picture, fileName, colourKey) && !LoadPngImage(picture, fileName, colourKey)) return 0;
    if (picture.width == 0 || picture.height == 0) return 0;

    // A picture larger than a texture can be keeps its top-left part; the slot
    // records the part the texture really holds, so draws map it correctly.
    std::int32_t side = kLargestSlotSide;
    const std::int32_t m = MaxTextureSize();
    if (m >= 2 && m < side) side = m;
    const std::int32_t w = std::min(picture.width, side);
    const std::int32_t h = std::min(picture.height, side);

    SpriteSlot& s = sprites[n];
    if (n >= kFirstFontSprite)
        UploadTexture(picture, 0, 0, w, h, s.texture, nullptr, 0, 1);
    else
        UploadTexture(picture, 0, 0, w, h, s.texture, &s.secondTexture, normalMap, 0);
    s.textureWidth = static_cast<std::int16_t>(TextureSideFor(w));
    s.textureHeight = static_cast<std::int16_t>(TextureSideFor(h));
    s.imageWidth = static_cast<std::int16_t>(w);
    s.imageHeight = static_cast<std::int16_t>(h);
    return 1;
}

std::uint8_t OpenGLHalcyon::LoadFontImage(std::int32_t font, const char* fileName) {
    if (font < 0 || font > kSpriteCount - 1 - kFirstFontSprite) return 0;
    return LoadSpriteImage(kFirstFontSprite + font, fileName, static_cast<std::int32_t>(fontColourKey), 0);
}

void FetchAlphaMask(OpenGLHalcyon& r, std::int32_t n) {
    auto& masks = r.backend->alphaMasks;
    if (n < 0 || n >= kSpriteCount || masks[n]) return;
    const SpriteSlot& s = r.sprites[n];
    // No texture, no mask: reading texture 0 would fill the mask from whatever
    // picture that default object holds.
    if (s.texture == 0 || s.textureWidth < 1 || s.textureHeight < 1) return;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    GLint gw = 0, gh = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gh);
    // The read fills the texture's real level 0: the mask is never smaller than that.
    const std::size_t recorded = static_cast<std::size_t>(s.textureWidth) * static_cast<std::size_t>(s.textureHeight);
    const std::size_t real = static_cast<std::size_t>(std::max(gw, 0)) * static_cast<std::size_t>(std::max(gh, 0));
    const std::size_t bytes = std::max(recorded, real);
    std::unique_ptr<std::uint8_t[]> mask(new (std::nothrow) std::uint8_t[bytes]);
    if (!mask) return;
    std::memset(mask.get(), 0, bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    if (real > 0) glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, mask.get());
    masks[n] = std::move(mask);
}

}  // namespace corvane

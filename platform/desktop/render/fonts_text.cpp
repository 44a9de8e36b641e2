// Bitmap fonts: a font is one picture of 16 glyph cells across and 8 or 16 down,
// kept in the sprite table as sprite 65504 + font number.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx2d/builtin_font.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/texture_upload.h"

namespace corvane {

namespace {

// Fonts occupy the last sprite slots, font n at kFirstFontSprite + n. InstallDefaultFont uploads
// the built-in picture there, FontGlyphSize derives one cell's size from the picture, and DrawText
// turns each character into a textured quad in the shared text vertex buffer. A picture that is
// wider than tall, or square, holds 128 glyphs in 8 rows; a taller one holds 256 in 16.
constexpr std::int32_t kFontCount = kSpriteCount - kFirstFontSprite;

bool IsFont(std::int32_t n) { return n >= 0 && n < kFontCount; }

// One text draw holds 4 vertices per character in an i32 count.
constexpr std::size_t kMaxTextLength = 0x7FFFFFFF / 4 - 1;

}  // namespace

void OpenGLHalcyon::InstallDefaultFont(std::int32_t n) {
    if (!IsFont(n)) return;
    RgbaImage picture;
    BuildDefaultFontImage(picture);
    if (!picture.pixels) return;
    SpriteSlot& s = sprites[kFirstFontSprite + n];
    UploadTexture(picture, 0, 0, 0, 0, s.texture, nullptr, 0, 1);
    s.textureWidth = s.imageWidth = static_cast<std::int16_t>(picture.width);
    s.textureHeight = s.imageHeight = static_cast<std::int16_t>(picture.height);
    backend->alphaMasks[kFirstFontSprite + n].reset();  // the picture changed
}

void OpenGLHalcyon::FontGlyphSize(std::int32_t n, std::int32_t& w, std::int32_t& h) const {
    w = h = 0;
    if (!IsFont(n)) return;
    const SpriteSlot& s = sprites[kFirstFontSprite + n];
    w = s.imageWidth / 16;
    // A 128 x 64 picture gives 8 x 8 cells; a 128 x 256 picture gives 8 x 16 cells.
    h = s.imageWidth >= s.imageHeight ? s.imageHeight / 8 : s.imageHeight / 16;
}

void OpenGLHalcyon::DrawText(std::int32_t n, const char* text, float x, float y, float z) {
    if (!IsFont(n) || text == nullptr || text[0] == '\0') return;
    const std::int32_t sprite = kFirstFontSprite + n;
    BindTextures(sprite, -1, 0, nullptr);
    const SpriteSlot& s = sprites[sprite];
    const std::int32_t W = s.imageWidth, H = s.imageHeight;
    // du is one glyph column's width in texture coordinates: a 128-wide picture in a 128-wide
    // texture gives 0.0625.
    const float du = (static_cast<float>(W) / s.textureWidth) * 0.0625f;
    // A picture taller than wide holds 256 glyphs in 16 rows, any other 128 in 8.
    const bool tall = W < H;
    const std::int32_t glyphs = tall ? 256 : 128;
    const std::int32_t lastRow = tall ? 15 : 7;
    const float ch = static_cast<float>(tall ? H >> 4 : H >> 3);
    const float dv = (static_cast<float>(H) / s.textureHeight) * (tall ? 0.0625f : 0.125f);
    const float cw = static_cast<float>(W >> 4);
    // Rounding up places every glyph on whole pixels.
    float X = std::ceil(x);
    const float Y = std::ceil(y);

    const std::size_t length = std::min(std::strlen(text), kMaxTextLength);
    const std::int32_t count = static_cast<std::int32_t>(length * 4);
    // Capacity is reserved before the count is set, so the loop writes only into storage the
    // buffer holds.
    backend->textVertices.Reserve(count);
    backend->textVertices.count = count;
    TextVertex* v = backend->textVertices.data;
    for (std::size_t i = 0; i < length; ++i, v += 4) {
        // Codes beyond the glyph count wrap: in a 128-glyph font, code 200 draws glyph 72.
        const std::int32_t g = static_cast<unsigned char>(text[i]) % glyphs;
        const float uL = static_cast<float>(g & 15) * du;
        // Rows are counted from the texture's bottom. 'A' (65) in an 8-row font whose picture
        // fills its texture is column 1, row 4, so vB = 3 * 0.125 = 0.375.
        const float vB = static_cast<float>(lastRow - (g >> 4)) * dv;
        v[0] = {X, Y + ch, z, uL, vB};
        v[1] = {X + cw, Y + ch, z, uL + du, vB};
        v[2] = {X + cw, Y, z, uL + du, vB + dv};
        v[3] = {X, Y, z, uL, vB + dv};
        X += cw;
    }
    DrawTextVertices(*this, GL_QUADS);
}

}  // namespace corvane

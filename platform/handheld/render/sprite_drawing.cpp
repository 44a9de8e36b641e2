// Sprites, animation frames, backgrounds and text as blits, and the collision
// tests on colour keys.
#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "gfx2d/builtin_font.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace corvane {

namespace {

// Only the index is checked. The surface may still have no pixels, which the blits treat as
// nothing to draw.
const Rgb565Surface* SpriteSurface(const RendererBackend& backend, std::int32_t sprite) {
    if (sprite < 0 || sprite >= kSpriteCount) return nullptr;
    return &backend.sprites[sprite];
}

// The source offset of frame n in the sprite's grid; false without a frame grid.
bool FrameOffset(const SpriteSlot& slot, std::int32_t frame, std::int32_t& ox, std::int32_t& oy) {
    if (slot.frameWidth <= 0 || slot.frameHeight <= 0) return false;
    // Frames run left to right, then down, in cells of frameWidth x frameHeight, and leftover
    // columns narrower than a cell are unused. For example, imageWidth 100 with frameWidth 32
    // gives 3 per row, so frame 4 starts at (32, frameHeight).
    const std::int32_t perRow = slot.imageWidth / slot.frameWidth;
    if (perRow <= 0) return false;
    ox = (frame % perRow) * slot.frameWidth;
    oy = (frame / perRow) * slot.frameHeight;
    return true;
}

}  // namespace

void OpenGLHalcyon::DrawSpriteAt(std::int32_t sprite, float x, float y) {
    const Rgb565Surface* s = SpriteSurface(*backend, sprite);
    if (s == nullptr) return;
    s->Blit(TruncToInt32(x), TruncToInt32(y), 0, 0, s->width, s->height);
}

void OpenGLHalcyon::DrawSpriteStretched(std::int32_t sprite, float x, float y, float w, float h) {
    const Rgb565Surface* s = SpriteSurface(*backend, sprite);
    if (s == nullptr) return;
    // The far corner is x + w, y + h. BlitStretched swaps reversed corners, so a negative size
    // draws to the left or above without mirroring.
    s->BlitStretched(TruncToInt32(x), TruncToInt32(y), TruncToInt32(x + w), TruncToInt32(y + h));
}

void OpenGLHalcyon::DrawFrameAt(std::int32_t sprite, std::int32_t frame, float x, float y) {
    const Rgb565Surface* s = SpriteSurface(*backend, sprite);
    if (s == nullptr) return;
    const SpriteSlot& slot = sprites[sprite];
    std::int32_t ox = 0, oy = 0;
    // Without a frame grid, nothing is drawn.
    if (!FrameOffset(slot, frame, ox, oy)) return;
    s->Blit(TruncToInt32(x), TruncToInt32(y), ox, oy, ox + slot.frameWidth, oy + slot.frameHeight);
}

void OpenGLHalcyon::DrawSpriteRotoZoom(std::int32_t sprite, float x, float y, float angle, float zoom) {
    const Rgb565Surface* s = SpriteSurface(*backend, sprite);
    if (s == nullptr || s->pixels == nullptr) return;
    Rgb565Surface turned;
    s->MakeRotated(angle, turned);
    // The rotated square is larger than the sprite, so it is shifted to keep both centres
    // together. For example, 20 x 10 gives side 28, drawn at (x - 4, y - 9).
    const std::int32_t side = turned.width;
    const std::int32_t w = s->width;
    const std::int32_t h = s->height;
    // Zoom 1 takes the plain Blit. Any other zoom scales each edge of the square to |zoom| * side,
    // so a negative zoom neither mirrors nor vanishes. For example, zoom 2 with side 28 and width
    // 20 gives 56 pixels starting at x - 18.
    if (zoom == 1.0f) {
        turned.Blit(TruncToInt32(x) - (side - w) / 2, TruncToInt32(y) - (side - h) / 2, 0, 0, side, side);
        return;
    }
    const float zw = std::fabs(zoom * static_cast<float>(side));
    const float zh = zw;
    const std::int32_t x1 = TruncToInt32(x - (zw - static_cast<float>(w)) / 2);
    const std::int32_t y1 = TruncToInt32(y - (zh - static_cast<float>(h)) / 2);
    turned.BlitStretched(x1, y1, x1 + TruncToInt32(zw), y1 + TruncToInt32(zh));
}

void OpenGLHalcyon::DrawBackground(std::int32_t background) {
    RendererBackend& t = *backend;
    if (background < 0 || background >= kBackgroundCount) return;
    const Rgb565Surface& b = t.backgrounds[background];
    // The background is drawn at the viewport origin and clipped to the viewport like any blit.
    b.Blit(0, 0, 0, 0, b.width, b.height);
}

// The unnamed last parameter is ignored.
void OpenGLHalcyon::DrawText(std::int32_t font, const char* text, float x, float y, float) {
    RendererBackend& t = *backend;
    if (font < 0 || font >= kFontCount) return;
    t.fonts[font].DrawText(text, TruncToInt32(x), TruncToInt32(y));
}

void OpenGLHalcyon::InstallDefaultFont(std::int32_t font) {
    RendererBackend& t = *backend;
    if (font < 0 || font >= kFontCount) return;
    RgbaImage image;
    BuildDefaultFontImage(image);
    t.fonts[font].Build(image);
}

void OpenGLHalcyon::FontGlyphSize(std::int32_t font, std::int32_t& w, std::int32_t& h) const {
    // Both sizes are zeroed first, so an out-of-range font reports 0 x 0.
    w = h = 0;
    const RendererBackend& t = *backend;
    if (font < 0 || font >= kFontCount) return;
    w = t.fonts[font].glyphWidth;
    h = t.fonts[font].glyphHeight;
}

std::uint8_t OpenGLHalcyon::PixelsOverlap(std::int32_t spriteA, std::int32_t ax, std::int32_t ay,
                                          std::int32_t spriteB, std::int32_t bx, std::int32_t by,
                                          std::int32_t left, std::int32_t top, std::int32_t right,
                                          std::int32_t bottom) {
    const Rgb565Surface* a = SpriteSurface(*backend, spriteA);
    const Rgb565Surface* b = SpriteSurface(*backend, spriteB);
    if (a == nullptr || b == nullptr || a->pixels == nullptr || b->pixels == nullptr) return 0;
    // When neither surface holds transparent pixels, 1 is returned without scanning. Callers must
    // therefore pass a rectangle where the two really overlap.
    if (!a->hasTransparent && !b->hasTransparent) return 1;
    // A pixel outside its surface counts as transparent.
    auto opaque = [](const Rgb565Surface& s, std::int64_t px, std::int64_t py) {
        if (px < 0 || py < 0 || px >= s.width || py >= s.height) return false;
        return !s.hasTransparent || s.pixels[py * s.width + px] != s.key;
    };
    // [left, right) x [top, bottom) is in the shared coordinates where (ax, ay) and (bx, by) are
    // each surface's pixel (0, 0). Each point is looked up in both surfaces, and the first pixel
    // opaque in both ends the scan.
    for (std::int64_t y = top; y < bottom; ++y)
        for (std::int64_t x = left; x < right; ++x)
            if (opaque(*a, x - ax, y - ay) && opaque(*b, x - bx, y - by)) return 1;
    return 0;
}

std::uint8_t OpenGLHalcyon::SpritesCollide(std::int32_t spriteA, std::int32_t spriteB, std::int32_t ax,
                                           std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const Rgb565Surface* a = SpriteSurface(*backend, spriteA);
    const Rgb565Surface* b = SpriteSurface(*backend, spriteB);
    if (a == nullptr || b == nullptr) return 0;
    // The test area is the intersection of the two bounding boxes. For example, 10 x 10 sprites at
    // (0, 0) and (5, 5) give left 5, right 10, top 5 and bottom 10, which is 25 pixels to test.
    const std::int32_t right = std::min(ax + a->width, bx + b->width);
    const std::int32_t left = std::max(ax, bx);
    const std::int32_t bottom = std::min(ay + a->height, by + b->height);
    const std::int32_t top = std::max(ay, by);
    if (right < left || bottom < top) return 0;
    return PixelsOverlap(spriteA, ax, ay, spriteB, bx, by, left, top, right, bottom);
}

std::uint8_t OpenGLHalcyon::FramesCollide(std::int32_t spriteA, std::int32_t frameA, std::int32_t ax,
                                          std::int32_t ay, std::int32_t spriteB, std::int32_t frameB,
                                          std::int32_t bx, std::int32_t by) {
    const Rgb565Surface* a = SpriteSurface(*backend, spriteA);
    const Rgb565Surface* b = SpriteSurface(*backend, spriteB);
    if (a == nullptr || b == nullptr) return 0;
    // Each frame's rectangle: its grid cell, or the whole picture without a grid.
    auto frameRect = [&](std::int32_t sprite, const Rgb565Surface& s, std::int32_t frame, std::int32_t& ox,
                         std::int32_t& oy, std::int32_t& fw, std::int32_t& fh) {
        const SpriteSlot& slot = sprites[sprite];
        if (slot.frameWidth != 0 && FrameOffset(slot, frame, ox, oy)) {
            fw = slot.frameWidth;
            fh = slot.frameHeight;
        } else {
            ox = oy = 0;
            fw = s.width;
            fh = s.height;
        }
    };
    std::int32_t oxa, oya, wa, ha, oxb, oyb, wb, hb;
    frameRect(spriteA, *a, frameA, oxa, oya, wa, ha);
    frameRect(spriteB, *b, frameB, oxb, oyb, wb, hb);
    const std::int32_t right = std::min(ax + wa, bx + wb);
    const std::int32_t left = std::max(ax, bx);
    const std::int32_t bottom = std::min(ay + ha, by + hb);
    const std::int32_t top = std::max(ay, by);
    if (right < left || bottom < top) return 0;
    // Each origin is moved back by its frame offset so that the cell lands at (ax, ay) or (bx,
    // by), and the intersection of the frame-sized boxes keeps the scan inside both cells. For
    // example, offset 32 at ax 100 puts surface column 32 at 100.
    return PixelsOverlap(spriteA, ax - oxa, ay - oya, spriteB, bx - oxb, by - oyb, left, top, right, bottom);
}

}  // namespace corvane

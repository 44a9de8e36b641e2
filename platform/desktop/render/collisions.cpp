// Pixel-exact collisions between sprites and between animation frames, on each
// sprite's alpha mask read from GL once.
#include <algorithm>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"

namespace corvane {

namespace {

// A sprite placed at (sx, sy) for the scan: its slot and alpha mask.
struct Placed {
    const SpriteSlot* slot = nullptr;
    const std::uint8_t* mask = nullptr;
    std::int64_t sx = 0, sy = 0;

    // Whether the picture is opaque at screen position (x, y); positions outside the
    // picture count as transparent.
    bool Covers(std::int64_t x, std::int64_t y) const {
        const std::int64_t column = x - sx;
        const std::int64_t pictureRow = y - sy;
        if (column < 0 || column >= slot->imageWidth || pictureRow < 0 || pictureRow >= slot->imageHeight) return false;
        // The mask runs bottom row first, rows as long as the texture.
        const std::int64_t row = slot->imageHeight - 1 - pictureRow;
        const std::int64_t index = row * slot->textureWidth + column;
        if (column >= slot->textureWidth || index >= static_cast<std::int64_t>(slot->textureWidth) * slot->textureHeight)
            return false;
        return mask[index] != 0;
    }
};

struct Rect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Coarse grid first, so that large overlaps are found after a few samples.
bool Scan(const Placed& a, const Placed& b, const Rect& r) {
    static constexpr int kStarts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& start : kStarts)
        for (std::int64_t y = r.top + start[1]; y < r.bottom; y += 2)
            for (std::int64_t x = r.left + start[0]; x < r.right; x += 2)
                if (a.Covers(x, y) && b.Covers(x, y)) return true;
    return false;
}

// The common part of two rectangles given by corner and size; false when they do
// not meet (rectangles that only touch meet in an empty range).
bool Intersect(std::int64_t ax, std::int64_t ay, std::int64_t aw, std::int64_t ah, std::int64_t bx, std::int64_t by,
               std::int64_t bw, std::int64_t bh, Rect& out) {
    out.left = std::max(ax, bx);
    out.right = std::min(ax + aw, bx + bw);
    if (out.left > out.right) return false;
    out.top = std::max(ay, by);
    out.bottom = std::min(ay + ah, by + bh);
    return out.top <= out.bottom;
}

// The frame's rectangle in its picture; the whole picture for a sprite without a
// frame size. False when the frame grid does not fit the picture once.
bool FrameOrigin(const SpriteSlot& s, std::int32_t f, std::int64_t& ox, std::int64_t& oy, std::int64_t& w,
                 std::int64_t& h) {
    if (s.frameWidth == 0) {
        ox = oy = 0;
        w = s.imageWidth;
        h = s.imageHeight;
        return true;
    }
    if (s.frameWidth < 0 || s.frameHeight <= 0 || s.imageWidth < s.frameWidth || s.imageHeight < s.frameHeight)
        return false;
    const std::int32_t cols = s.imageWidth / s.frameWidth;
    ox = static_cast<std::int64_t>(f % cols) * s.frameWidth;
    oy = static_cast<std::int64_t>(f / cols) * s.frameHeight;
    w = s.frameWidth;
    h = s.frameHeight;
    return true;
}

}  // namespace

namespace {

bool Overlap(OpenGLHalcyon& r, std::int32_t a, std::int64_t ax, std::int64_t ay, std::int32_t b, std::int64_t bx,
             std::int64_t by, const Rect& area) {
    if (a < 0 || a >= kSpriteCount || b < 0 || b >= kSpriteCount) return false;
    FetchAlphaMask(r, a);
    FetchAlphaMask(r, b);
    // A sprite without a texture has no mask: nothing of it is opaque.
    if (!r.backend->alphaMasks[a] || !r.backend->alphaMasks[b]) return false;
    const Placed pa{&r.sprites[a], r.backend->alphaMasks[a].get(), ax, ay};
    const Placed pb{&r.sprites[b], r.backend->alphaMasks[b].get(), bx, by};
    return Scan(pa, pb, area);
}

}  // namespace

std::uint8_t OpenGLHalcyon::PixelsOverlap(std::int32_t a, std::int32_t ax, std::int32_t ay, std::int32_t b,
                                          std::int32_t bx, std::int32_t by, std::int32_t left, std::int32_t top,
                                          std::int32_t right, std::int32_t bottom) {
    return Overlap(*this, a, ax, ay, b, bx, by, Rect{left, top, right, bottom}) ? 1 : 0;
}

std::uint8_t OpenGLHalcyon::SpritesCollide(std::int32_t a, std::int32_t b, std::int32_t ax, std::int32_t ay,
                                           std::int32_t bx, std::int32_t by) {
    if (a < 0 || a >= kSpriteCount || b < 0 || b >= kSpriteCount) return 0;
    const SpriteSlot& sa = sprites[a];
    const SpriteSlot& sb = sprites[b];
    Rect area;
    if (!Intersect(ax, ay, sa.imageWidth, sa.imageHeight, bx, by, sb.imageWidth, sb.imageHeight, area)) return 0;
    return Overlap(*this, a, ax, ay, b, bx, by, area) ? 1 : 0;
}

std::uint8_t OpenGLHalcyon::FramesCollide(std::int32_t a, std::int32_t fa, std::int32_t ax, std::int32_t ay,
                                          std::int32_t b, std::int32_t fb, std::int32_t bx, std::int32_t by) {
    if (a < 0 || a >= kSpriteCount || b < 0 || b >= kSpriteCount) return 0;
    std::int64_t aox, aoy, aw, ah, box, boy, bw, bh;
    if (!FrameOrigin(sprites[a], fa, aox, aoy, aw, ah) || !FrameOrigin(sprites[b], fb, box, boy, bw, bh)) return 0;
    Rect area;
    if (!Intersect(ax, ay, aw, ah, bx, by, bw, bh, area)) return 0;
    // Each sprite shifted by its frame's origin lines the frame's mask up with the
    // frame's place on the screen.
    return Overlap(*this, a, ax - aox, ay - aoy, b, bx - box, by - boy, area) ? 1 : 0;
}

}  // namespace corvane

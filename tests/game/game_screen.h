// Screen checks for the game's tests: the back buffer read whole, and text compared
// against the glyphs of the font picture the game loads.
#pragma once

#include <SDL_opengl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx2d/png_file.h"
#include "gfx2d/rgba_image.h"

namespace glintmaze_test {

// A picture as 0x00BBGGRR colours, top row first; alpha kept apart where it matters.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> alpha;
    std::uint32_t At(int x, int y) const { return colour[static_cast<size_t>(y) * width + x]; }
    bool Opaque(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x] != 0; }
};

// The 320 x 240 back buffer as drawn so far in this frame.
inline Picture ReadBackBuffer() {
    Picture p;
    p.width = 320;
    p.height = 240;
    std::vector<std::uint8_t> rgb(320 * 240 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    p.colour.resize(320 * 240);
    p.alpha.assign(320 * 240, 255);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* q = &rgb[(static_cast<size_t>(239 - y) * 320 + x) * 3];
            p.colour[static_cast<size_t>(y) * 320 + x] = q[0] | q[1] << 8 | q[2] << 16;
        }
    }
    return p;
}

// A PNG file as the runtime's reader gives it.
inline Picture LoadPicture(const std::string& path) {
    Picture p;
    corvane::RgbaImage image;
    if (corvane::LoadPngImage(image, path.c_str(), -1) != 1) return p;
    p.width = image.width;
    p.height = image.height;
    for (int i = 0; i < image.width * image.height; ++i) {
        const std::uint8_t* q = image.pixels.get() + static_cast<size_t>(i) * 4;
        p.colour.push_back(q[0] | q[1] << 8 | q[2] << 16);
        p.alpha.push_back(q[3]);
    }
    return p;
}

// Glyph pixels of `text` drawn with an 8 x 8 font of 16 x 8 cells at (x, y) that the
// screen does not show in the font's colour (black counts as transparent in fonts).
// Pixels off the screen are not counted. `total` receives the number compared.
inline int TextMismatches(const Picture& screen, const Picture& font, const std::string& text, int x, int y,
                          int* total = nullptr) {
    int wrong = 0, compared = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int g = static_cast<std::uint8_t>(text[i]) % 128;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                const int fx = (g % 16) * 8 + gx, fy = (g / 16) * 8 + gy;
                const std::uint32_t c = font.At(fx, fy);
                if (!font.Opaque(fx, fy) || c == 0) continue;
                const int sx = x + static_cast<int>(i) * 8 + gx, sy = y + gy;
                if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
                ++compared;
                if (screen.At(sx, sy) != c) ++wrong;
            }
        }
    }
    if (total) *total = compared;
    return wrong;
}

// True when the text shows at (x, y) with every glyph pixel in place.
inline bool ShowsText(const Picture& screen, const Picture& font, const std::string& text, int x, int y) {
    int total = 0;
    return TextMismatches(screen, font, text, x, y, &total) == 0 && total > 0;
}

// Where a sprite's opaque pixels, drawn unturned and unzoomed with its top-left
// corner at (x, y), all show on the screen.
inline bool ShowsSprite(const Picture& screen, const Picture& sprite, int x, int y) {
    int compared = 0;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            if (!sprite.Opaque(sx, sy)) continue;
            const int px = x + sx, py = y + sy;
            if (px < 0 || py < 0 || px >= screen.width || py >= screen.height) continue;
            ++compared;
            if (screen.At(px, py) != sprite.At(sx, sy)) return false;
        }
    }
    return compared > 0;
}

// The share of a sprite's opaque pixels whose colour shows on the screen, each
// channel within `tolerance`, with the sprite's top-left corner at (x, y). Turned
// draws (even by 0 degrees) are resampled, so they match only closely, not exactly.
inline double SpriteLikeness(const Picture& screen, const Picture& sprite, int x, int y, int tolerance = 40) {
    int compared = 0, close = 0;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            if (!sprite.Opaque(sx, sy)) continue;
            const int px = x + sx, py = y + sy;
            if (px < 0 || py < 0 || px >= screen.width || py >= screen.height) continue;
            ++compared;
            const std::uint32_t a = screen.At(px, py), b = sprite.At(sx, sy);
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
                if (ca - cb > tolerance || cb - ca > tolerance) near = false;
            }
            close += near;
        }
    }
    return compared ? static_cast<double>(close) / compared : 0.0;
}

}  // namespace glintmaze_test

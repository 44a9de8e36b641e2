/*
 * Copies a rectangle of an RGBA picture into a power-of-two buffer, rows flipped so the
 * rectangle's bottom row comes first, fills transparent texels' colour from their neighbours
 * unless it is a font, and uploads it as a GL texture, optionally run through MakeNormalMap first.
 * UploadTexture sizes the buffer from MaxTextureSize and TextureSideFor and replaces the caller's
 * texture name. When a second name is asked for, it hands the same buffer to UploadMipmappedCopy,
 * which squares it and builds every mipmap level over it in place. The last texture made is left
 * bound.
 */
#include "platform/desktop/render/texture_upload.h"

#include <SDL_opengl.h>

#include <algorithm>

#include "gfx2d/normal_map.h"
#include "platform/desktop/host/host_gl.h"

namespace corvane {

namespace {

// Resets pixel unpacking so glTexImage2D reads each buffer as tightly packed rows from its first
// byte, whatever other code last set.
void SetUnpackState() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

// Transparent texels take the mean colour of their opaque neighbours, so that linear
// filtering at a sprite's edge does not pull in black. The texture's outermost rows
// and columns never count as neighbours.
void BleedColours(std::uint8_t* buf, std::int32_t tw, std::int32_t th) {
    for (std::int32_t row = 0; row < th; ++row) {
        for (std::int32_t col = 0; col < tw; ++col) {
            std::uint8_t* t = buf + (static_cast<std::int64_t>(row) * tw + col) * 4;
            // Only transparent texels change, and they never count as neighbours, so every texel
            // sees the original colours whatever the scan order. Alpha stays 0, and a transparent
            // texel with no opaque neighbour inside the border becomes black.
            if (t[3] != 0) continue;
            unsigned sum[3] = {0, 0, 0};
            unsigned count = 0;
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const std::int32_t c = col + dx;
                    const std::int32_t r = row + dy;
                    if (c < 1 || c > tw - 2 || r < 1 || r > th - 2) continue;
                    const std::uint8_t* n = buf + (static_cast<std::int64_t>(r) * tw + c) * 4;
                    if (n[3] == 0) continue;
                    sum[0] += n[0];
                    sum[1] += n[1];
                    sum[2] += n[2];
                    ++count;
                }
            }
            for (int k = 0; k < 3; ++k) t[k] = static_cast<std::uint8_t>(count ? sum[k] / count : 0);
        }
    }
}

// The square mipmapped copy, computed in place in `buf` level after level.
void UploadMipmappedCopy(std::uint8_t* buf, std::int32_t a, std::int32_t b) {
    // Square it by halving the longer side, pairs averaged.
    while (a > b) {
        // Each pass halves the width, reading the old rows at stride 2a; the written index row*a+i
        // never passes the read index row*2a+2i, so the buffer can be overwritten in place.
        // Example: 8×2 becomes 4×2, then 2×2.
        a /= 2;
        for (std::int32_t row = 0; row < b; ++row)
            for (std::int32_t i = 0; i < a; ++i)
                for (int k = 0; k < 4; ++k) {
                    const std::int64_t src = (static_cast<std::int64_t>(row) * a * 2 + 2 * i) * 4 + k;
                    buf[(static_cast<std::int64_t>(row) * a + i) * 4 + k] =
                        static_cast<std::uint8_t>((buf[src] + buf[src + 4]) >> 1);
                }
    }
    // Then halves the height, averaging rows 2j and 2j+1 into row j with the stride unchanged;
    // both sides are powers of two, so the loops end with a == b.
    while (b > a) {
        b /= 2;
        for (std::int32_t j = 0; j < b; ++j)
            for (std::int32_t i = 0; i < a; ++i)
                for (int k = 0; k < 4; ++k) {
                    const std::int64_t p = (static_cast<std::int64_t>(2 * j) * a + i) * 4 + k;
                    const std::int64_t q = (static_cast<std::int64_t>(2 * j + 1) * a + i) * 4 + k;
                    buf[(static_cast<std::int64_t>(j) * a + i) * 4 + k] = static_cast<std::uint8_t>((buf[p] + buf[q]) >> 1);
                }
    }
    std::int32_t side = a;
    GLint level = 0;
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf);
    // Levels are uploaded down to 1×1, the full chain a GL_LINEAR_MIPMAP_LINEAR texture needs; a
    // 16×16 level 0 gives levels 0 to 4.
    while (side > 1) {
        const std::int32_t next = side / 2;
        // Every read lies at or after the texel being written, so the level can be
        // built over the one before it.
        auto at = [&](std::int32_t i, std::int32_t j, int k) {
            return static_cast<unsigned>(buf[(static_cast<std::int64_t>(j) * side + i) * 4 + k]);
        };
        for (std::int32_t j = 0; j < next; ++j) {
            for (std::int32_t i = 0; i < next; ++i) {
                // On the new level's last column or row the reads at 2i+1 or 2j+2 are dropped and
                // the divisor shrinks from 9 to 3 to 1. Example, side 4: texel (0,0) weighs source
                // (0,0), (1,0), (1,2), (0,2) as 4, 2, 2, 1; texel (1,1) copies source (2,2).
                const bool right = i < next - 1;
                const bool below = j < next - 1;
                std::uint8_t value[4];
                for (int k = 0; k < 4; ++k) {
                    const unsigned s0 = at(2 * i, 2 * j, k);
                    unsigned v;
                    if (right && below)
                        v = (4 * s0 + 2 * at(2 * i + 1, 2 * j, k) + 2 * at(2 * i + 1, 2 * j + 2, k) +
                             at(2 * i, 2 * j + 2, k)) / 9;
                    else if (right)
                        v = (2 * s0 + at(2 * i + 1, 2 * j, k)) / 3;
                    else if (below)
                        v = (2 * s0 + at(2 * i, 2 * j + 2, k)) / 3;
                    else
                        v = s0;
                    value[k] = static_cast<std::uint8_t>(v);
                }
                std::copy(value, value + 4, buf + (static_cast<std::int64_t>(j) * next + i) * 4);
            }
        }
        side = next;
        ++level;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf);
    }
}

}  // namespace

std::int32_t MaxTextureSize() {
    if (host::CurrentContext() == host::kNoContext) return 0;
    GLint m = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m);
    return m;
}

// Doubles from 2 while the value is below size, stopping at 2^30 so the doubling cannot overflow:
// 100 gives 128, any size up to 2 gives 2, any size above 2^30 gives 2^30.
std::int32_t TextureSideFor(std::int32_t size) {
    std::int32_t t = 2;
    while (t < size && t <= (1 << 29)) t *= 2;
    return t;
}

std::uint8_t UploadTexture(const RgbaImage& picture, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::uint32_t& texture, std::uint32_t* secondTexture,
                           std::uint8_t normalMap, std::uint8_t font) {
    const std::int32_t m = MaxTextureSize();
    // A picture without pixels counts as 0×0, so with a width or height of 0 and x or y not
    // negative the rectangle is empty and the call returns 0 before any GL call.
    const std::int64_t pw = picture.pixels ? picture.width : 0;
    const std::int64_t ph = picture.pixels ? picture.height : 0;
    std::int64_t rw = w == 0 ? pw - x : w;
    std::int64_t rh = h == 0 ? ph - y : h;
    // With no current context m is 0 and nothing is made; otherwise the rectangle is cut to the
    // texture limit.
    if (rw < 1 || rh < 1 || m < 1) return 0;
    rw = std::min<std::int64_t>(rw, m);
    rh = std::min<std::int64_t>(rh, m);
    const std::int32_t tw = TextureSideFor(static_cast<std::int32_t>(rw));
    const std::int32_t th = TextureSideFor(static_cast<std::int32_t>(rh));

    RgbaImage buffer;
    if (!PrepareRgbaImage(buffer, tw, th)) return 0;
    std::uint8_t* buf = buffer.pixels.get();
    const std::int64_t xEnd = std::min<std::int64_t>(pw, static_cast<std::int64_t>(x) + tw);
    const std::int64_t yEnd = std::min<std::int64_t>(ph, static_cast<std::int64_t>(y) + th);
    // Copying stops at the picture, the rectangle and the texture side, so parts outside the
    // picture are never written. With y = 10 and rh = 4, source rows 10 to 13 land in buffer rows
    // 3 down to 0.
    for (std::int64_t sy = std::max<std::int64_t>(y, 0); sy < yEnd && sy - y < rh; ++sy) {
        const std::int64_t row = y + rh - 1 - sy;  // the rectangle's bottom row lands in row 0
        for (std::int64_t sx = std::max<std::int64_t>(x, 0); sx < xEnd && sx - x < rw; ++sx) {
            std::copy_n(picture.pixels.get() + (sy * pw + sx) * 4, 4, buf + (row * tw + (sx - x)) * 4);
        }
    }
    // Fonts are sampled with GL_NEAREST below, so their transparent texels keep their colours.
    if (!font) BleedColours(buf, tw, th);

    SetUnpackState();
    // The old name is released first, so on the 0 return after MakeNormalMap `texture` already
    // holds the new name with no image.
    if (texture != 0) glDeleteTextures(1, &texture);
    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLint filter = font ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    if (normalMap) {
        MakeNormalMap(buffer);
        if (!buffer.pixels) return 0;
        buf = buffer.pixels.get();
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf);

    // The second texture gets the same bled and, if asked, normal-mapped pixels, and stays bound;
    // UploadMipmappedCopy overwrites buf, so it must run after the first upload.
    if (secondTexture) {
        if (*secondTexture != 0) glDeleteTextures(1, secondTexture);
        GLuint second = 0;
        glGenTextures(1, &second);
        *secondTexture = second;
        glBindTexture(GL_TEXTURE_2D, second);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        UploadMipmappedCopy(buf, tw, th);
    }
    return 1;
}

}  // namespace corvane

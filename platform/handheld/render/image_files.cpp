// Sprites and backgrounds from picture files, sprites and the screen into them.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "files/text_file_io.h"
#include "gfx2d/image_writer.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"
#include "platform/handheld/render/picture_file.h"

namespace corvane {

namespace {

// Blue, green, red bytes of a surface, bottom row first, as the image writer
// takes them.
std::unique_ptr<std::uint8_t[]> SurfaceBgr(const Rgb565Surface& s) {
    // width times height is computed in size_t, so the product does not overflow int. The buffer
    // takes three bytes per pixel.
    const std::size_t count = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    // The nothrow new gives null on failure, and the caller treats that as a failed save.
    std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[count * 3]);
    if (!out) return out;
    std::uint8_t* o = out.get();
    // Rows are walked bottom to top, the row order the image writer takes.
    for (std::int32_t r = s.height - 1; r >= 0; --r) {
        const std::uint16_t* row = s.pixels + static_cast<std::size_t>(r) * s.width;
        for (std::int32_t c = 0; c < s.width; ++c) {
            // Each RGB565 channel is moved to the top of a byte. Blue is the low 5 bits, green the
            // middle 6 and red the top 5, so 0xF800 gives blue 0, green 0, red 248.
            const std::uint32_t p = row[c];
            *o++ = static_cast<std::uint8_t>((p & 0x1F) << 3);
            *o++ = static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2);
            *o++ = static_cast<std::uint8_t>((p >> 11) << 3);
        }
    }
    return out;
}

// Returns 0 for a surface without pixels or with no area, or when the conversion fails. Otherwise
// it returns the image writer's result, with the width in pixels as the stride.
std::uint8_t WriteSurface(OpenGLHalcyon& renderer, const Rgb565Surface& s, const char* fileName) {
    if (s.pixels == nullptr || s.width < 1 || s.height < 1) return 0;
    const auto bgr = SurfaceBgr(s);
    if (!bgr) return 0;
    return WriteImageFile(renderer, fileName, bgr.get(), s.width, s.height, s.width);
}

// The value is stored little-endian, the order the BMP header fields use.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// The trailing flag is ignored. The slot is freed before reading, so a failed or empty picture
// leaves it empty. On success, the texture and image sizes are both set to the picture's size.
std::uint8_t OpenGLHalcyon::LoadSpriteImage(std::int32_t sprite, const char* fileName, std::int32_t colourKey,
                                            std::uint8_t) {
    RendererBackend& t = *backend;
    if (sprite < 0 || sprite >= kSpriteCount) return 0;
    FreeSprite(sprite);
    RgbaImage image;
    if (!ReadPictureFile(image, fileName, colourKey) || image.width < 1 || image.height < 1) return 0;
    Rgb565Surface& s = t.sprites[sprite];
    s.CreateFromImage(image, static_cast<std::uint32_t>(colourKey), nullptr);
    if (s.pixels == nullptr) return 0;
    SpriteSlot& slot = sprites[sprite];
    slot.textureWidth = static_cast<std::int16_t>(image.width);
    slot.textureHeight = static_cast<std::int16_t>(image.height);
    slot.imageWidth = static_cast<std::int16_t>(image.width);
    slot.imageHeight = static_cast<std::int16_t>(image.height);
    return 1;
}

std::uint8_t OpenGLHalcyon::LoadFontImage(std::int32_t font, const char* fileName) {
    RendererBackend& t = *backend;
    if (font < 0 || font >= kFontCount) return 0;
    // LoadFile's nonzero result is turned into 1.
    return t.fonts[font].LoadFile(fileName, static_cast<std::int32_t>(fontColourKey)) ? 1 : 0;
}

std::uint8_t OpenGLHalcyon::LoadBackground(std::int32_t background, const char* fileName) {
    RendererBackend& t = *backend;
    if (background < 0 || background >= kBackgroundCount) return 0;
    Rgb565Surface& b = t.backgrounds[background];
    b.Release();
    RgbaImage image;
    // The picture is read with no colour key (-1). The slot was released above, so a failed read
    // leaves it empty.
    if (!ReadPictureFile(image, fileName, -1)) return 0;
    b.CreateFromImage(image, 0xFFFFFFFFu, nullptr);
    return b.pixels != nullptr ? 1 : 0;
}

std::uint8_t OpenGLHalcyon::SaveSpriteToFile(std::int32_t sprite, const char* fileName) {
    RendererBackend& t = *backend;
    if (sprite < 0 || sprite >= kSpriteCount) return 0;
    return WriteSurface(*this, t.sprites[sprite], fileName);
}

std::uint8_t OpenGLHalcyon::SaveScreenToFile(const char* fileName) {
    const ConsoleDisplay& d = TheConsoleDisplay();
    Rgb565Surface screen;
    // The whole display is copied into a temporary surface, which is then written out like a
    // sprite.
    screen.GrabScreen(0, 0, d.width, d.height, spriteColourKey);
    return WriteSurface(*this, screen, fileName);
}

// The sprite key as the screen holds it: red in the top byte, then green, blue.
std::uint32_t OpenGLHalcyon::ProbeColourKey() {
    // A zero key short-circuits to 0 without touching the screen.
    if (spriteColourKey == 0) return 0;
    const ConsoleDisplay& d = TheConsoleDisplay();
    std::uint32_t p = ToRgb565(spriteColourKey);
    // The probe pixel sits 4 pixels in from the viewport corner. The coordinates are 64-bit so the
    // sum cannot overflow before the bounds check. When the pixel is off screen, the unprobed 565
    // value is used.
    const std::int64_t x = static_cast<std::int64_t>(d.viewportX) + 4;
    const std::int64_t y = static_cast<std::int64_t>(d.viewportY) + 4;
    if (d.backBuffer != nullptr && x < d.width && y < d.height) {
        // Stored and restored plainly: the blend and add writers would change both.
        std::uint16_t* at = d.backBuffer + y * d.width + x;
        const std::uint16_t saved = *at;
        *at = static_cast<std::uint16_t>(p);
        p = *at;
        *at = saved;
    }
    // The 565 value is widened to the 32-bit layout: red's 5 bits at 27..31, green's 6 at 18..23
    // and blue's 5 at 11..15. So 0xFFFF gives 0xF8FCF800.
    return ((p >> 11) << 27) | (((p >> 5) & 0x3F) << 18) | ((p & 0x1F) << 11);
}

std::uint8_t WriteSurfaceBmp(const Rgb565Surface& surface, const char* fileName) {
    if (fileName == nullptr || surface.pixels == nullptr) return 0;
    // Each row is padded to a multiple of 4 bytes: width 5 needs 15 bytes and is padded to 16.
    const std::uint64_t rowSize = (static_cast<std::uint64_t>(surface.width) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t fileSize = 54 + rowSize * static_cast<std::uint64_t>(surface.height);
    // Sizes that do not fit the header's 32-bit size field are refused.
    if (fileSize > 0xFFFFFFFFu) return 0;
    // The 54-byte header sets the pixel data offset (54), a 40-byte info header, width, positive
    // height (rows stored bottom-up), one plane and 24 bits per pixel. Every field left unset
    // stays zero.
    std::uint8_t header[54] = {'B', 'M'};
    PutU32(header + 2, static_cast<std::uint32_t>(fileSize));
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, static_cast<std::uint32_t>(surface.width));
    PutU32(header + 22, static_cast<std::uint32_t>(surface.height));
    header[26] = 1;
    header[28] = 24;
    // The resolution is 10000 pixels per metre, horizontally and vertically.
    PutU32(header + 38, 10000);
    PutU32(header + 42, 10000);
    // Written beside the old file and renamed over it once whole: a failed save
    // keeps the old picture.
    FileReplacement f(fileName, WriteNotice::Reported);
    if (!f.Opened()) {
        std::printf("can't open out file %s\n", fileName);
        return 0;
    }
    bool ok = f.Write(header, sizeof header);
    // The row is zero-initialised, so the padding bytes are written as zeros.
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[rowSize]());
    ok = ok && row != nullptr;
    // The loop stops at the first failed write or a failed row allocation.
    for (std::int32_t r = surface.height - 1; ok && r >= 0; --r) {
        const std::uint16_t* src = surface.pixels + static_cast<std::size_t>(r) * surface.width;
        for (std::int32_t c = 0; c < surface.width; ++c) {
            const std::uint32_t p = src[c];
            row[c * 3] = static_cast<std::uint8_t>((p & 0x1F) << 3);
            row[c * 3 + 1] = static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2);
            row[c * 3 + 2] = static_cast<std::uint8_t>((p >> 11) << 3);
        }
        ok = f.Write(row.get(), rowSize);
    }
    // Commit runs only when every write succeeded.
    return ok && f.Commit() ? 1 : 0;
}

}  // namespace corvane

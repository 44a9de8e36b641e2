// Off-screen targets: drawing lands in the back buffer over a saved copy of the
// screen (sprite 65503) and is captured into the target's sprite at the end.
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace corvane {

void OpenGLHalcyon::CreateOffscreen(std::int32_t target, std::int32_t sprite, std::int32_t w, std::int32_t h) {
    RendererBackend& t = *backend;
    if (static_cast<std::uint32_t>(target) >= kOffscreenTargetCount || sprite < 0 ||
        sprite >= kSpriteCount)
        return;
    FreeSprite(sprite);
    // Power-of-two sides of at least 2, in 64 bits: huge sizes are refused below.
    std::int64_t pw = 2, ph = 2;
    while (pw < w) pw *= 2;
    while (ph < h) ph *= 2;
    if (pw * ph * 2 > 0x2000000) return;
    RgbaImage image;
    if (!PrepareRgbaImage(image, static_cast<std::int32_t>(pw), static_cast<std::int32_t>(ph))) return;
    // Every pixel has alpha 0: the new target is transparent throughout.
    t.sprites[sprite].CreateFromImage(image, spriteColourKey, nullptr);
    targets[target].sprite = sprite;
    SpriteSlot& slot = sprites[sprite];
    slot.textureWidth = static_cast<std::int16_t>(pw);
    slot.textureHeight = static_cast<std::int16_t>(ph);
    slot.imageWidth = static_cast<std::int16_t>(w);
    slot.imageHeight = static_cast<std::int16_t>(h);
}

void OpenGLHalcyon::SelectOffscreen(std::int32_t target) {
    if (static_cast<std::uint32_t>(target) >= kOffscreenTargetCount) return;
    EndOffscreen();
    currentTarget = target;
    const std::int32_t sprite = targets[target].sprite;
    if (sprite < 0 || sprite >= kSpriteCount) return;
    const std::int32_t w = sprites[sprite].imageWidth;
    const std::int32_t h = sprites[sprite].imageHeight;
    SetViewport2D(0, 0, w, h);
    CaptureSprite(kSavedScreenSprite, 0, 0, w, h);
    FillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), spriteColourKey);
    DrawSpriteAt(sprite, 0, 0);
}

void OpenGLHalcyon::EndOffscreen() {
    if (currentTarget >= 0 && currentTarget < kOffscreenTargetCount) {
        const std::int32_t sprite = targets[currentTarget].sprite;
        if (sprite >= 0 && sprite < kSpriteCount) {
            const std::int32_t w = sprites[sprite].imageWidth;
            const std::int32_t h = sprites[sprite].imageHeight;
            CaptureSprite(sprite, 0, 0, w, h);
            FillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
            DrawSpriteAt(kSavedScreenSprite, 0, 0);
        }
    }
    SetViewport2D(0, 0, 0, 0);
    currentTarget = -1;
}

}  // namespace corvane

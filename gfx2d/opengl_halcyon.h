// The renderer object that every 2D command calls: the sprite table, the off-screen
// targets and the 2D drawing state. Each program provides the bodies of its methods
// (the desktop draws through OpenGL in a window, the handheld in software on its
// console's screen); the declaration is the same for both, and what only one
// program's renderer keeps lies behind it in that program's `RendererBackend`.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx2d/sprite_table.h"

namespace corvane {

// What one program's renderer keeps beside the shared state (the desktop: its window,
// GL context, framebuffer objects and textures; the handheld: its pictures and fonts).
// Each program defines it; the renderer's constructor makes it, its destructor frees it.
struct RendererBackend;

// An off-screen target: the sprite its drawing lands in.
struct OffscreenTarget {
    std::int32_t sprite = 0;
};

// One vertex of the polygon being built: screen pixels, texture coordinates, colour.
struct PolygonVertex {
    float x = 0, y = 0, u = 0, v = 0;
    float red = 0, green = 0, blue = 0, alpha = 0;
};

inline constexpr int kBackgroundCount = 8;
inline constexpr int kOffscreenTargetCount = 32;
inline constexpr int kFirstFontSprite = 65504;       // fonts 0..31 are sprites 65504..65535
inline constexpr int kSavedScreenSprite = 65503;     // screen area saved while drawing off-screen
inline constexpr std::uint32_t kDefaultColourKey = 0x8000FF;

class OpenGLHalcyon {
public:
    OpenGLHalcyon();
    virtual ~OpenGLHalcyon();
    OpenGLHalcyon(const OpenGLHalcyon&) = delete;
    OpenGLHalcyon& operator=(const OpenGLHalcyon&) = delete;

    // Renderer object and sprite table.
    void SetColourKey(std::uint32_t colour);
    void SpriteDimensions(std::int32_t sprite, std::int32_t& width, std::int32_t& height) const;
    void SetScreenSize(std::int32_t width, std::int32_t height);
    void SetViewport2D(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void FreeSprite(std::int32_t sprite);
    // Every sprite slot and every background slot becomes empty.
    void FreeAllImages();
    // Binds sprite A (and B) for drawing: B alone on unit 0 and A on unit 1 with two
    // sprites; with -1 for A texturing is off. `table` replaces the sprites' own
    // texture names; `second` picks their mipmapped copies.
    void BindTextures(std::int32_t spriteA, std::int32_t spriteB, std::uint32_t second,
                      const std::uint32_t* table);

    // Pictures into sprite, font and background slots.
    std::uint8_t LoadSpriteImage(std::int32_t sprite, const char* fileName, std::int32_t colourKey,
                                 std::uint8_t normalMap);
    std::uint8_t LoadFontImage(std::int32_t font, const char* fileName);
    std::uint8_t LoadBackground(std::int32_t background, const char* fileName);
    void GrabBackground(std::int32_t background);
    void DrawBackground(std::int32_t background);
    void FreeBackground(std::int32_t background);

    // Sprites, animation frames and polygons. Sprite numbers outside the table draw
    // nothing; frames need a grid that fits the picture at least once.
    void SetSmoothing(std::uint8_t flag);
    void DrawSpriteAt(std::int32_t sprite, float x, float y);
    // A negative width or height mirrors the picture.
    void DrawSpriteStretched(std::int32_t sprite, float x, float y, float w, float h);
    // Turned counter-clockwise by `angle` degrees about the picture's centre.
    void DrawSpriteRotoZoom(std::int32_t sprite, float x, float y, float angle, float zoom);
    void SetFrameSize(std::int32_t sprite, std::int32_t frameWidth, std::int32_t frameHeight);
    void DrawFrameAt(std::int32_t sprite, std::int32_t frame, float x, float y);
    void DrawFrameRotoZoom(std::int32_t sprite, std::int32_t frame, float x, float y, float angle, float zoom);
    void DrawFrameStretched(std::int32_t sprite, std::int32_t frame, float x, float y, float w, float h);
    // A polygon: BeginPolygon (-1 = untextured), a vertex per AddPolygonVertex, then
    // DrawPolygon, which may be repeated.
    void BeginPolygon(std::int32_t sprite);
    void AddPolygonVertex(std::int32_t x, std::int32_t y, float textureX, float textureY, std::uint32_t colour);
    void DrawPolygon();

    // Bitmap fonts (font n is sprite 65504 + n); font numbers outside 0..31 do nothing.
    void InstallDefaultFont(std::int32_t font);
    void FontGlyphSize(std::int32_t font, std::int32_t& width, std::int32_t& height) const;
    void DrawText(std::int32_t font, const char* text, float x, float y, float z);

    // Pictures in the 3D scene (each program's 3D side defines them). A billboard's
    // picture faces the camera with its bottom centre at the point, at half its pixel
    // size times the scale; text stands in the scene as square cells of the glyph
    // width times `size`, centred on the point, or flat at the point's projection when
    // `size` is 0.
    void DrawBillboard(std::int32_t sprite, float x, float y, float z, float scale);
    void PrintText3D(std::int32_t font, const char* text, float x, float y, float z, float size);

    // Off-screen targets 0..31: drawing lands in a sprite until the target is left.
    void CreateOffscreen(std::int32_t target, std::int32_t sprite, std::int32_t width, std::int32_t height);
    void SelectOffscreen(std::int32_t target);
    void EndOffscreen();

    // Primitives, read-back, captures, files and collisions.
    void PlotPixel(float x, float y, std::uint32_t colour);
    void StrokeLine(float x1, float y1, float x2, float y2, std::uint32_t colour);
    void FillRectangle(float x, float y, float w, float h, std::uint32_t colour);
    std::uint32_t ReadPixel(std::int32_t x, std::int32_t y);
    std::uint32_t ProbeColourKey();
    std::uint8_t CaptureSprite(std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    std::uint8_t SaveSpriteToFile(std::int32_t sprite, const char* fileName);
    std::uint8_t SaveScreenToFile(const char* fileName);
    std::uint8_t PixelsOverlap(std::int32_t spriteA, std::int32_t ax, std::int32_t ay, std::int32_t spriteB,
                               std::int32_t bx, std::int32_t by, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom);
    std::uint8_t SpritesCollide(std::int32_t spriteA, std::int32_t spriteB, std::int32_t ax, std::int32_t ay,
                                std::int32_t bx, std::int32_t by);
    std::uint8_t FramesCollide(std::int32_t spriteA, std::int32_t frameA, std::int32_t ax, std::int32_t ay,
                               std::int32_t spriteB, std::int32_t frameB, std::int32_t bx, std::int32_t by);

    // Window, context and display modes.
    std::uint8_t CreateDisplay(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                               std::int32_t framesPerSecond, std::int32_t samples);
    void DestroyDisplay();
    std::int32_t SetWindowedMode();
    std::int32_t SetFullScreenMode();
    std::int32_t ApplyScreenMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                 std::int32_t fullScreenFlag);
    std::int32_t HideWindow();

    // Message pump and frame pacing.
    std::int32_t PumpMessages();
    double PresentAndPace();
    void SetFrameRate(std::int32_t framesPerSecond);

    // Renderer state (public: the drawing commands and the engine read it directly).
    SpriteTable sprites;
    float drawAlpha = 0.0f;
    OffscreenTarget targets[kOffscreenTargetCount];
    std::int32_t currentTarget = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::uint8_t fullScreen = 0;
    std::int32_t samples = 0;
    std::int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    std::uint32_t spriteColourKey = kDefaultColourKey;
    std::uint32_t fontColourKey = 0;
    std::uint8_t texturesCreated = 0;
    double nextFrameTime = 0;
    double framePeriod = 0;
    // This program's own part; never null while the renderer exists.
    std::unique_ptr<RendererBackend> backend;

private:
    void ReleaseSlotTextures();
};

// The rectangle fill's sizes: a negative width reaches left from x and a negative
// height up from y, the corner included; each becomes the positive size of the
// rectangle over the same pixels.
inline void FlipNegativeRectangle(float& x, float& y, float& w, float& h) {
    if (w < 0) {
        x = x + w + 1;
        w = -w;
    }
    if (h < 0) {
        y = y + h + 1;
        h = -h;
    }
}

}  // namespace corvane

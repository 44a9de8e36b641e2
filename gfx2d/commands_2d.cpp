// The 2D command wrappers both programs share: each truncates or narrows its
// arguments and calls the renderer object.
#include "gfx2d/commands_2d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx2d/command_args.h"
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

namespace {

// Fonts are numbered 0 to 31. FontNumber clamps any argument into that range.
constexpr std::int32_t kLastFont = 31;

// Every command reaches the renderer through runtime.renderer. While that is null, the commands do
// nothing, and the queries answer 0.
OpenGLHalcyon* Renderer() { return runtime.renderer; }

std::int32_t Int(double v) { return TruncToInt32(v); }

std::uint32_t Colour(double v) { return TruncToUint32Low(v); }

std::int32_t FontNumber(double font) { return ClampToInt32(font, 0, kLastFont, 0); }

}  // namespace

// NaN stays NaN. Values beyond the float range become an infinity rather than an undefined
// conversion; for example, 1e39 gives +infinity.
float Narrow(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The resolver reads and writes the same buffer, sized to kResourcePathSize. RecountLength then
// fixes the string's length after the buffer was written directly.
bool ResolveName(const RuntimeString& given, RuntimeString& resolved) {
    resolved = given;
    char* buffer = resolved.GetBuffer(kResourcePathSize);
    const int found = ResolveResourcePath(runtime.generalContainer, buffer, buffer, kResourcePathSize);
    resolved.RecountLength();
    return found != 0;
}

// Text is drawn in runtime.currentFont, whatever SelectFont or LoadFontFile set last.
void PrintTextAt(const RuntimeString& text, double x, double y) {
    if (OpenGLHalcyon* r = Renderer()) r->DrawText(runtime.currentFont, text.CStr(), Narrow(x), Narrow(y), 0);
}

void PrintNumberAt(double number, double x, double y) { PrintTextAt(RuntimeString(number), x, y); }

void PutSprite(double sprite, double x, double y) {
    if (OpenGLHalcyon* r = Renderer()) r->DrawSpriteAt(Int(sprite), Narrow(x), Narrow(y));
}

void PutSpriteStretched(double sprite, double x, double y, double width, double height) {
    if (OpenGLHalcyon* r = Renderer())
        r->DrawSpriteStretched(Int(sprite), Narrow(x), Narrow(y), Narrow(width), Narrow(height));
}

// Same as PutSpriteRotoZoom with a zoom of 1.
void PutSpriteRotated(double sprite, double x, double y, double angle) {
    if (OpenGLHalcyon* r = Renderer()) r->DrawSpriteRotoZoom(Int(sprite), Narrow(x), Narrow(y), Narrow(angle), 1.0f);
}

void PutSpriteRotoZoom(double sprite, double x, double y, double angle, double zoom) {
    if (OpenGLHalcyon* r = Renderer())
        r->DrawSpriteRotoZoom(Int(sprite), Narrow(x), Narrow(y), Narrow(angle), Narrow(zoom));
}

// The sprite number is range-checked here because its dimensions are read. The stretch keeps the
// centre in place: a 32 x 32 sprite at x 100 with zoom 2 becomes 64 wide and starts at 84, so its
// centre stays at 116.
void PutSpriteZoomed(double sprite, double x, double y, double zoomX, double zoomY) {
    OpenGLHalcyon* r = Renderer();
    const std::int32_t s = Int(sprite);
    if (!r || s < 0 || s >= kSpriteCount) return;
    std::int32_t iw = 0, ih = 0;
    r->SpriteDimensions(s, iw, ih);
    const float w = static_cast<float>(iw), h = static_cast<float>(ih);
    const float W = w * Narrow(zoomX), H = h * Narrow(zoomY);
    r->DrawSpriteStretched(s, Narrow(x) - (W - w) * 0.5f, Narrow(y) - (H - h) * 0.5f, W, H);
}

void PutAnimationFrame(double sprite, double frame, double x, double y) {
    if (OpenGLHalcyon* r = Renderer()) r->DrawFrameAt(Int(sprite), Int(frame), Narrow(x), Narrow(y));
}

void PutAnimationFrameRotoZoom(double sprite, double frame, double x, double y, double angle, double zoom) {
    if (OpenGLHalcyon* r = Renderer())
        r->DrawFrameRotoZoom(Int(sprite), Int(frame), Narrow(x), Narrow(y), Narrow(angle), Narrow(zoom));
}

void PutAnimationFrameStretched(double sprite, double frame, double x, double y, double width, double height) {
    if (OpenGLHalcyon* r = Renderer())
        r->DrawFrameStretched(Int(sprite), Int(frame), Narrow(x), Narrow(y), Narrow(width), Narrow(height));
}

void SetTextureSmoothing(double on) {
    if (OpenGLHalcyon* r = Renderer()) r->SetSmoothing(on != 0 ? 1 : 0);  // NaN counts as on
}

void GrabSpriteFromScreen(double sprite, double x, double y, double width, double height) {
    if (OpenGLHalcyon* r = Renderer()) r->CaptureSprite(Int(sprite), Int(x), Int(y), Int(width), Int(height));
}

void UseScreenAsBackground() {
    if (OpenGLHalcyon* r = Renderer()) r->GrabBackground(0);
}

// Only the runtime's font number changes, so this works without a renderer.
void SelectFont(double font) { runtime.currentFont = FontNumber(font); }

void SetTransparentColour(double colour) {
    if (OpenGLHalcyon* r = Renderer()) r->SetColourKey(Colour(colour));
}

// The font is selected even when no renderer exists. If the name does not resolve or the picture
// fails to load, the slot gets the built-in font.
void LoadFontFile(const RuntimeString& fileName, double font) {
    const std::int32_t n = FontNumber(font);
    runtime.currentFont = n;  // loading a font also selects it
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    RuntimeString path;
    if (ResolveName(fileName, path) && r->LoadFontImage(n, path.CStr())) return;
    r->InstallDefaultFont(n);
}

// The slot is freed before the name is resolved, so a missing file leaves it empty and reports the
// missing file. Sprites use the renderer's current colour key, with a last argument of 0.
void LOADSPRITE(const RuntimeString& fileName, double sprite) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    const std::int32_t s = Int(sprite);
    r->FreeSprite(s);
    RuntimeString path;
    if (!ResolveName(fileName, path)) {
        ReportSpriteFileMissing(fileName);
        return;
    }
    r->LoadSpriteImage(s, path.CStr(), static_cast<std::int32_t>(r->spriteColourKey), 0);
}

// The frame size is set only when the load left the sprite with a width.
void LoadAnimationFile(const RuntimeString& fileName, double sprite, double frameWidth, double frameHeight) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    LOADSPRITE(fileName, sprite);
    const std::int32_t s = Int(sprite);
    std::int32_t w = 0, h = 0;
    r->SpriteDimensions(s, w, h);
    if (w > 0) r->SetFrameSize(s, Int(frameWidth), Int(frameHeight));
}

// Differs from LOADSPRITE: it uses kDefaultColourKey with a last argument of 1, and a missing file
// is not reported.
void LoadNormalMapSpriteFile(const RuntimeString& fileName, double sprite) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    const std::int32_t s = Int(sprite);
    r->FreeSprite(s);
    RuntimeString path;
    if (!ResolveName(fileName, path)) return;
    r->LoadSpriteImage(s, path.CStr(), static_cast<std::int32_t>(kDefaultColourKey), 1);
}

void SaveScreenFile(const RuntimeString& fileName) {
    if (OpenGLHalcyon* r = Renderer()) r->SaveScreenToFile(fileName.CStr());
}

void SaveSpriteFile(const RuntimeString& fileName, double sprite) {
    if (OpenGLHalcyon* r = Renderer()) r->SaveSpriteToFile(Int(sprite), fileName.CStr());
}

// The renderer takes both sprite numbers first, then the two positions, all truncated.
double TestSpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2, double y2) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return 0.0;
    return r->SpritesCollide(Int(sprite1), Int(sprite2), Int(x1), Int(y1), Int(x2), Int(y2)) ? 1.0 : 0.0;
}

double TestFrameCollision(double sprite1, double frame1, double x1, double y1, double sprite2, double frame2,
                          double x2, double y2) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return 0.0;
    return r->FramesCollide(Int(sprite1), Int(frame1), Int(x1), Int(y1), Int(sprite2), Int(frame2), Int(x2), Int(y2))
               ? 1.0
               : 0.0;
}

void PutLine(double x1, double y1, double x2, double y2, double colour) {
    if (OpenGLHalcyon* r = Renderer()) r->StrokeLine(Narrow(x1), Narrow(y1), Narrow(x2), Narrow(y2), Colour(colour));
}

void PutPixel(double x, double y, double colour) {
    if (OpenGLHalcyon* r = Renderer()) r->PlotPixel(Narrow(x), Narrow(y), Colour(colour));
}

void PutFilledRect(double x, double y, double width, double height, double colour) {
    if (OpenGLHalcyon* r = Renderer())
        r->FillRectangle(Narrow(x), Narrow(y), Narrow(width), Narrow(height), Colour(colour));
}

double ReadScreenPixel(double x, double y) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return 0.0;
    return static_cast<double>(r->ReadPixel(Int(x), Int(y)));
}

// Both sizes are 0 when there is no renderer or when SpriteDimensions leaves them unset.
void QuerySpriteSize(double sprite, double& width, double& height) {
    std::int32_t w = 0, h = 0;
    if (OpenGLHalcyon* r = Renderer()) r->SpriteDimensions(Int(sprite), w, h);
    width = w;
    height = h;
}

void QueryFontSize(double& width, double& height) {
    std::int32_t w = 0, h = 0;
    if (OpenGLHalcyon* r = Renderer()) r->FontGlyphSize(runtime.currentFont, w, h);
    width = w;
    height = h;
}

void QueryScreenSize(double& width, double& height) {
    OpenGLHalcyon* r = Renderer();
    width = r ? r->width : 0;
    height = r ? r->height : 0;
}

// When set, this hook runs before every viewport change, even without a renderer.
void (*beforeViewportChange)() = nullptr;

void SetViewportArea(double x, double y, double width, double height) {
    if (beforeViewportChange) beforeViewportChange();
    if (OpenGLHalcyon* r = Renderer()) r->SetViewport2D(Int(x), Int(y), Int(width), Int(height));
}

void CreateOffscreenTarget(double target, double sprite, double width, double height) {
    if (OpenGLHalcyon* r = Renderer()) r->CreateOffscreen(Int(target), Int(sprite), Int(width), Int(height));
}

// A negative target ends off-screen drawing; 0 or more selects that target.
void UseOffscreenTarget(double target) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    const std::int32_t t = Int(target);
    if (t >= 0)
        r->SelectOffscreen(t);
    else
        r->EndOffscreen();
}

// A polygon is drawn as StartPolygon, then AddPolygonPoint for each corner, then FinishPolygon.
// Corner positions are truncated to integers; texture coordinates are narrowed.
void StartPolygon(double sprite) {
    if (OpenGLHalcyon* r = Renderer()) r->BeginPolygon(Int(sprite));
}

void AddPolygonPoint(double x, double y, double textureX, double textureY, double colour) {
    if (OpenGLHalcyon* r = Renderer())
        r->AddPolygonVertex(Int(x), Int(y), Narrow(textureX), Narrow(textureY), Colour(colour));
}

void FinishPolygon() {
    if (OpenGLHalcyon* r = Renderer()) r->DrawPolygon();
}

double BoxesOverlap(double x1, double y1, double width1, double height1, double x2, double y2, double width2,
                    double height2) {
    // A rectangle with no number in it lies nowhere.
    for (double v : {x1, y1, width1, height1, x2, y2, width2, height2})
        if (std::isnan(v)) return 0.0;
    // The min and max let a negative width or height extend the box leftward or upward: x 10 with
    // width -10 spans 0 to 10.
    const double left1 = std::min(x1, x1 + width1), right1 = std::max(x1, x1 + width1);
    const double top1 = std::min(y1, y1 + height1), bottom1 = std::max(y1, y1 + height1);
    const double left2 = std::min(x2, x2 + width2), right2 = std::max(x2, x2 + width2);
    const double top2 = std::min(y2, y2 + height2), bottom2 = std::max(y2, y2 + height2);
    // Touching edges count as overlap: boxes 0 to 10 and 10 to 15 share x 10, so they answer 1
    // when their rows also meet.
    return std::max(left1, left2) <= std::min(right1, right2) && std::max(top1, top2) <= std::min(bottom1, bottom2)
               ? 1.0
               : 0.0;
}

// Answers 0 for an out-of-range sprite number or when there is no renderer.
std::uint32_t SpriteTextureId(std::int32_t sprite) {
    OpenGLHalcyon* r = Renderer();
    if (!r || sprite < 0 || sprite >= kSpriteCount) return 0;
    return r->sprites[sprite].texture;
}

}  // namespace corvane

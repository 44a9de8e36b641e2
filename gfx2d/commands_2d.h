// The language's 2D graphics commands. Numbers the renderer takes as integers
// (sprite, frame, font and target numbers, capture, collision, viewport and polygon
// coordinates, frame sizes) are truncated toward zero; drawing coordinates, sizes,
// angles and zoom factors are narrowed to f32; a colour is the low 32 bits of the
// number truncated to 64 bits, 0x00BBGGRR. Every command that loads a file resolves
// its name through the general resource container first.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

void ClearScreenBlack();
// 0: blending off; above 0: additive; below 0: ordinary transparency. The draw
// alpha is |a| up to 1 (1 for 0), until the next call or frame end.
void SetDrawAlpha(double a);
// A blocking 1.5-second cross-fade from the screen to the picture, which then
// becomes background 0.
void FadeToBackgroundImage(const RuntimeString& fileName);
void PrintTextAt(const RuntimeString& text, double x, double y);
void PrintNumberAt(double number, double x, double y);
void PutSprite(double sprite, double x, double y);
void PutSpriteStretched(double sprite, double x, double y, double width, double height);
void PutSpriteRotated(double sprite, double x, double y, double angle);
void PutSpriteRotoZoom(double sprite, double x, double y, double angle, double zoom);
// Stretched about the picture's centre: an unzoomed draw at (x, y) has the same centre.
void PutSpriteZoomed(double sprite, double x, double y, double zoomX, double zoomY);
void PutAnimationFrame(double sprite, double frame, double x, double y);
void PutAnimationFrameRotoZoom(double sprite, double frame, double x, double y, double angle, double zoom);
void PutAnimationFrameStretched(double sprite, double frame, double x, double y, double width, double height);
void SetTextureSmoothing(double on);
void GrabSpriteFromScreen(double sprite, double x, double y, double width, double height);
void UseScreenAsBackground();
// The picture becomes background 0; progress lines go to the diagnostics log.
void LoadBackgroundFile(const RuntimeString& fileName);
// Clamped to 0..31.
void SelectFont(double font);
void SetTransparentColour(double colour);
// Loads and selects a font; the built-in font takes the slot when the file fails.
void LoadFontFile(const RuntimeString& fileName, double font);
// Says on the program's diagnostics output that LOADSPRITE found no file of the
// name: the handheld prints "LOADSPRITE: failed to open file: %s\n" on standard
// output, the desktop says nothing. Each program defines it.
void ReportSpriteFileMissing(const RuntimeString& fileName);
void LOADSPRITE(const RuntimeString& fileName, double sprite);
void LoadAnimationFile(const RuntimeString& fileName, double sprite, double frameWidth, double frameHeight);
void LoadNormalMapSpriteFile(const RuntimeString& fileName, double sprite);
void SaveScreenFile(const RuntimeString& fileName);
void SaveSpriteFile(const RuntimeString& fileName, double sprite);
double TestSpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2, double y2);
double TestFrameCollision(double sprite1, double frame1, double x1, double y1, double sprite2, double frame2,
                          double x2, double y2);
void PutLine(double x1, double y1, double x2, double y2, double colour);
void PutPixel(double x, double y, double colour);
void PutFilledRect(double x, double y, double width, double height, double colour);
// The colour 0x00BBGGRR as an unsigned number.
double ReadScreenPixel(double x, double y);
void QuerySpriteSize(double sprite, double& width, double& height);
void QueryFontSize(double& width, double& height);
void QueryScreenSize(double& width, double& height);
// Runs the viewport-change hook (the 3D engine's: it finishes a pending shadow pass),
// then sets the 2D viewport (a width or height below 1 means the whole screen).
void SetViewportArea(double x, double y, double width, double height);
// Called by SetViewportArea before the viewport changes; null for none. The 3D engine
// sets it when it is made, so that the 2D commands need not know the engine.
extern void (*beforeViewportChange)();
void CreateOffscreenTarget(double target, double sprite, double width, double height);
// 0 or more selects a target; below 0 returns to the screen.
void UseOffscreenTarget(double target);
void StartPolygon(double sprite);
void AddPolygonPoint(double x, double y, double textureX, double textureY, double colour);
void FinishPolygon();
// Closed intervals; negative sizes allowed.
double BoxesOverlap(double x1, double y1, double width1, double height1, double x2, double y2, double width2,
                    double height2);
// The sprite's GL texture name; 0 outside the table.
std::uint32_t SpriteTextureId(std::int32_t sprite);

}  // namespace corvane

// The console's display hardware: the one display object, its page flip, the
// pixel writers of the three alpha modes, the blitter operations and the
// software line and rectangle fill, and the hardware restore at exit.
#pragma once

#include <cstdint>

namespace corvane {

using PixelWriter = void (*)(std::uint16_t* destination, std::uint16_t colour);

struct ConsoleDisplay {
    std::int32_t mode = 0;
    std::uint8_t rotated = 1;
    std::int32_t alpha = 0;  // -255 .. 255: 0 plain, below 0 blend, above 0 add
    std::uint16_t* frontBuffer = nullptr;
    std::int32_t deviceDescriptor = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    std::int32_t pixelCount = 0;
    std::uint16_t* backBuffer = nullptr;  // pitch = width pixels
    std::uint16_t* depthBuffer = nullptr;
    PixelWriter pixelWriter = nullptr;

    // Hardware start-up. False when a device or mapping is missing; the display
    // then draws nothing and touches no hardware it did not map.
    bool Open(std::int32_t mode, std::int32_t width, std::int32_t height, std::int32_t rotated);
    // Shows the back page; the shown page becomes the back page.
    void Flip();
    void SetAlphaMode(std::int32_t alpha);
    void GetSize(std::int32_t& outWidth, std::int32_t& outHeight) const;
    void Close();
};

// The program's one display, constructed statically; its hardware restore runs
// at process exit.
ConsoleDisplay& TheConsoleDisplay();

// Physical addresses of the two pages.
inline constexpr std::uint32_t DisplayPage1 = 0x3101000;
inline constexpr std::uint32_t DisplayPage2 = 0x3381000;
inline constexpr std::int32_t DisplayPitchBytes = 640;

void FlipFramebuffers();
void ShowFirstFramebuffer();

void StorePixelPlain(std::uint16_t* destination, std::uint16_t colour);
void StorePixelBlend(std::uint16_t* destination, std::uint16_t colour);
void StorePixelAdd(std::uint16_t* destination, std::uint16_t colour);

// Blitter operations on the back page; they do not clip.
void BlitterClearBackBuffer();
void BlitterFillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t colour);
void BlitterCopy(std::uint32_t sourcePhysical, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourcePitch,
                 std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void BlitterCopyKeyed(std::uint32_t sourcePhysical, std::int32_t sourceX, std::int32_t sourceY,
                      std::int32_t sourcePitch, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::uint16_t key);
void WaitBlitterIdle();

// Software drawing in viewport coordinates, clipped.
void FillRectClipped(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t colour);
void DrawLineSoftware(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour);
// Turns the display-sized image a quarter turn counter-clockwise in place.
void CopyRotatedScreen(std::uint16_t* image);
void SetCpuClock(std::uint32_t mhz);
// The display's destructor: releases the buffers and restores what Open changed.
void RestoreConsoleHardware();

}  // namespace corvane

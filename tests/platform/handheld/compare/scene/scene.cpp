// One scene drawn through the shared 2D command wrappers, built once per program
// (each with its own runtime), for the test that compares the two screens. Run in
// a folder of its own: writes "sprite.bmp" there, draws, saves "scene.bmp".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "program/runtime_start.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

// A 24 x 16 sprite: four colour bands, a key-coloured hole in the middle and a
// diagonal, so position, orientation and keying all show.
bool WriteSpriteBmp(const char* path) {
    constexpr std::uint32_t w = 24, h = 16, row = (w * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + row * h);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    const std::uint32_t bands[4] = {0x2050F0, 0x30C040, 0xE08010, 0xA0A0A0};  // 0x00BBGGRR
    for (std::uint32_t by = 0; by < h; ++by) {
        const std::uint32_t y = h - 1 - by;  // rows bottom-up
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t c = bands[y / 4];
            if (x >= 9 && x < 15 && y >= 5 && y < 11) c = 0x8000FF;  // the default key
            if (x == y) c = 0xFFFFFF;
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c));
        }
        for (std::uint32_t p = w * 3; p < row; ++p) out.push_back(0);
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    if (argc < 2) return 2;
    runtime.screenWidth = 320;
    runtime.screenHeight = 240;
    runtime.frameRate = 60;
    runtime.fullScreenMode = 0;
    runtime.debugRun = 1;  // never waits for the window to become active
    InitRuntime("", 1, "Scene");
    // Start-up moves into the program's own folder; the scene works in the one given.
    if (chdir(argv[1]) != 0) return 2;
    if (!WriteSpriteBmp("sprite.bmp")) return 3;

    SetTextureSmoothing(0);
    ClearScreenBlack();
    LOADSPRITE("sprite.bmp", 1);
    PutFilledRect(200, 20, 90, 50, 0x4080C0);
    PutFilledRect(10, 150, 60, 30, 0x10F0F0);
    PutLine(10, 100, 150, 100, 0x00FFFF);   // horizontal
    PutLine(160, 80, 160, 140, 0xFF00FF);   // vertical
    PutSprite(1, 20, 20);
    PutSprite(1, 210, 30);                  // over the rectangle: the key lets it show
    PutSprite(1, 300, 225);                 // cut by the screen's edges
    PrintTextAt("Glintmaze 23", 40, 60);
    PrintTextAt("RGB565!", 200, 190);
    StartPolygon(-1);
    // Anticlockwise on the screen: the 2D state culls the other winding.
    AddPolygonPoint(100, 130, 0, 0, 0x3060E0);
    AddPolygonPoint(90, 200, 0, 0, 0x3060E0);
    AddPolygonPoint(150, 220, 0, 0, 0x3060E0);
    AddPolygonPoint(180, 150, 0, 0, 0x3060E0);
    FinishPolygon();
    SaveScreenFile("scene.bmp");
    std::fflush(stdout);
    std::_Exit(0);
}

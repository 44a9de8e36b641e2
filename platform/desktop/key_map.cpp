// The key map used without a DirectInput keyboard: key code to the virtual key that
// GetAsyncKeyState is asked about. The table is that of a German (QWERTZ) keyboard.
#include <algorithm>
#include <iterator>

#include "platform/desktop/input_system.h"

namespace corvane {

namespace {

struct KeyMapEntry {
    std::uint8_t code;
    std::uint8_t virtualKey;
};

constexpr KeyMapEntry kGermanKeys[] = {
    {0, 13},    {1, 27},    {2, 49},    {3, 50},    {4, 51},    {5, 52},    {6, 53},    {7, 54},
    {8, 55},    {9, 56},    {10, 57},   {11, 48},   {12, 219},  {13, 221},  {14, 8},    {15, 9},
    {16, 81},   {17, 87},   {18, 69},   {19, 82},   {20, 84},   {21, 90},   {22, 85},   {23, 73},
    {24, 79},   {25, 80},   {26, 186},  {27, 187},  {28, 13},   {29, 17},   {30, 65},   {31, 83},
    {32, 68},   {33, 70},   {34, 71},   {35, 72},   {36, 74},   {37, 75},   {38, 76},   {39, 192},
    {40, 222},  {41, 220},  {42, 16},   {43, 191},  {44, 89},   {45, 88},   {46, 67},   {47, 86},
    {48, 66},   {49, 78},   {50, 77},   {51, 188},  {52, 190},  {53, 189},  {54, 16},   {55, 106},
    {56, 18},   {57, 32},
    {58, 0},  // CapsLock: no key, so it never reads as down
    {59, 112},  {60, 113},  {61, 114},  {62, 115},  {63, 116},  {64, 117},  {65, 118},  {66, 119},
    {67, 120},  {68, 121},  {69, 144},  {70, 145},  {71, 103},  {72, 104},  {73, 105},  {74, 109},
    {75, 100},  {76, 101},  {77, 102},  {78, 107},  {79, 97},   {80, 98},   {81, 99},   {82, 96},
    {83, 110},  {86, 226},  {87, 122},  {88, 123},
    {156, 13},  // keypad Enter reads as Return
    {157, 17},  {181, 111}, {184, 18},  {199, 36},  {200, 38},  {201, 33},  {203, 37},  {205, 39},
    {207, 35},  {208, 40},  {209, 34},  {210, 45},  {211, 46},  {219, 91},  {220, 92},  {221, 93},
};

}  // namespace

void FillGermanKeyMap(std::uint16_t keyMap[256]) {
    std::fill(keyMap, keyMap + 256, std::uint16_t{255});
    for (const KeyMapEntry& e : kGermanKeys) keyMap[e.code] = e.virtualKey;
}

void InputSystem::BuildKeyMap(std::int32_t mode) {
    if (mode != 0) {
        for (int i = 0; i < 256; ++i) keyMap[i] = static_cast<std::uint16_t>(i);
        return;
    }
    FillGermanKeyMap(keyMap);
    // The key test goes by the map from now on; the device is released, not leaked.
    if (keyboard) keyboard->Unacquire();
    keyboard.reset();
}

}  // namespace corvane

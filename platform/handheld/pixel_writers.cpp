// The three pixel writers: plain, blend (alpha below 0) and add (alpha above 0).
// Fields stay in place (not shifted down); products are unsigned 32-bit.
#include "platform/handheld/console_display.h"

namespace corvane {

namespace {

constexpr std::uint32_t FieldMasks[3] = {0xF800, 0x07E0, 0x001F};

}  // namespace

void StorePixelPlain(std::uint16_t* destination, std::uint16_t colour) { *destination = colour; }

void StorePixelBlend(std::uint16_t* destination, std::uint16_t colour) {
    std::int32_t a = TheConsoleDisplay().alpha;
    std::uint32_t p = static_cast<std::uint32_t>(-a);
    std::uint32_t q = static_cast<std::uint32_t>(a + 256);
    std::uint32_t s = colour, d = *destination, out = 0;
    for (std::uint32_t mask : FieldMasks) {
        out |= ((((s & mask) * p) >> 8) + (((d & mask) * q) >> 8)) & mask;
    }
    *destination = static_cast<std::uint16_t>(out);
}

void StorePixelAdd(std::uint16_t* destination, std::uint16_t colour) {
    std::uint32_t a = static_cast<std::uint32_t>(TheConsoleDisplay().alpha);
    std::uint32_t s = colour, d = *destination, out = 0;
    for (std::uint32_t mask : FieldMasks) {
        std::uint32_t f = (d & mask) + (((s & mask) * a) >> 8);
        out |= f > mask ? mask : (f & mask);
    }
    *destination = static_cast<std::uint16_t>(out);
}

}  // namespace corvane

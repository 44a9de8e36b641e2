// Font pictures from files.
#include "platform/handheld/render/font_glyph_set.h"
#include "platform/handheld/render/picture_file.h"

namespace corvane {

// The old glyphs are released first, so a failed read leaves the font empty and returns 0.
// Otherwise Build's result is returned.
std::int32_t FontGlyphSet::LoadFile(const char* fileName, std::int32_t colourKey) {
    Release();
    RgbaImage image;
    if (!ReadPictureFile(image, fileName, colourKey)) return 0;
    return Build(image);
}

}  // namespace corvane

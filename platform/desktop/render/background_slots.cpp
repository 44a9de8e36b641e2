// The eight background slots: pictures cut into square tiles of at most 8 x 8,
// loaded from files or grabbed from the screen, drawn from the viewport's corner.
#include <SDL_opengl.h>

#include <algorithm>

#include "gfx2d/bmp_reader.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "gfx2d/png_file.h"
#include "platform/desktop/render/sprite_draw.h"
#include "platform/desktop/render/texture_upload.h"

namespace corvane {

namespace {

// Keeps up to kBackgroundCount background slots, each a grid of at most 8 x 8 square tiles.
// LoadBackground cuts a BMP or PNG file into tiles, GrabBackground copies the screen into them and
// reuses same-size textures between grabs, DrawBackground lays them out column by column from (0,
// 0), and FreeBackground deletes them. Each tile records its texture side and the picture part it
// covers, so drawing can map partial tiles. Tile sizes live in flat arrays indexed by TileIndex;
// texture names live in a column-then-row 2D array.
constexpr std::int32_t kMaxTiles = 8;  // across and down
constexpr std::int32_t kFileTileLimit = 512;

// Column-major: column 2, row 3 is index 19, matching tileTextures[column][row].
int TileIndex(int column, int row) { return column * 8 + row; }

void SetTileParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// The entry point is null until extensions are loaded, so callers test it before calling.
void (*ActiveTextureEntry())(GLenum) {
    return reinterpret_cast<void (*)(GLenum)>(glExtensions.glActiveTextureARB);
}

}  // namespace

std::uint8_t OpenGLHalcyon::LoadBackground(std::int32_t n, const char* fileName) {
    if (n < 0 || n >= kBackgroundCount) return 0;
    RgbaImage picture;
    if (!LoadBmpImage(picture, fileName, -1) && !LoadPngImage(picture, fileName, -1)) return 0;
    if (picture.width == 0 || picture.height == 0) return 0;
    const std::int32_t m = MaxTextureSize();
    if (m < 1) return 0;  // no context: no tile can be made
    // The tile side is the driver's limit capped at 512. For a 1000 x 600 picture with a limit of
    // 4096, t = 512 and the grid is 2 x 2 tiles.
    const std::int32_t t = std::min(m, kFileTileLimit);
    const std::int32_t columns = (picture.width + t - 1) / t;
    const std::int32_t rows = (picture.height + t - 1) / t;
    // The slot holds 8 x 8 tiles; a larger picture is refused and the slot kept.
    if (columns > kMaxTiles || rows > kMaxTiles) return 0;

    // The old slot is freed only after every check has passed, so a refused picture leaves it
    // intact.
    FreeBackground(n);
    BackgroundSlot& b = backend->backgrounds[n];
    for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < columns; ++i) {
            UploadTexture(picture, i * t, j * t, t, t, b.tileTextures[i][j], nullptr, 0, 0);
            const int k = TileIndex(i, j);
            // Every tile records the full side t as its picture size, even on the right or bottom
            // edge, so each one is drawn whole at t x t.
            b.tileTextureWidth[k] = b.tileTextureHeight[k] = t;
            b.tileImageWidth[k] = b.tileImageHeight[k] = t;
        }
    }
    b.tileColumns = columns;
    b.tileRows = rows;
    return 1;
}

void OpenGLHalcyon::GrabBackground(std::int32_t n) {
    if (n < 0 || n >= kBackgroundCount) return;
    const std::int32_t m = MaxTextureSize();
    if (m < 1) return;
    // The side starts at 128 and doubles until it reaches the larger screen side or the driver
    // limit. An 800 x 600 screen gives 1024, so the grid is 1 x 1.
    std::int32_t t = 128;
    while (t < std::max(width, height) && t < m) t *= 2;
    // Only what 8 x 8 tiles hold is grabbed.
    const std::int32_t columns = width > 0 ? std::min((width + t - 1) / t, kMaxTiles) : 0;
    const std::int32_t rows = height > 0 ? std::min((height + t - 1) / t, kMaxTiles) : 0;
    BackgroundSlot& b = backend->backgrounds[n];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < columns; ++i) {
            const int k = TileIndex(i, j);
            GLuint& name = b.tileTextures[i][j];
            // A tile is reused only when its texture already has side t. Otherwise it is recreated
            // with empty storage for the copy to fill.
            if (name != 0 && b.tileTextureWidth[k] == t && b.tileTextureHeight[k] == t) {
                glBindTexture(GL_TEXTURE_2D, name);  // a grab every frame allocates nothing
            } else {
                if (name != 0) glDeleteTextures(1, &name);
                glGenTextures(1, &name);
                glBindTexture(GL_TEXTURE_2D, name);
                SetTileParameters();
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t, t, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            }
            const std::int32_t x0 = i * t;
            const std::int32_t y0 = j * t;
            const std::int32_t cw = std::min(t, width - x0);
            const std::int32_t ch = std::min(t, height - y0);
            // GL reads the frame buffer from its lower-left corner, while tile row 0 is the top of
            // the screen; hence the source y of height - y0 - ch.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x0, height - y0 - ch, cw, ch);
            b.tileTextureWidth[k] = t;
            b.tileTextureHeight[k] = t;
            // The part actually copied is recorded, so the draw shows only that part: an 800 x 600
            // grab into a 1024 tile records 800 x 600.
            b.tileImageWidth[k] = cw;
            b.tileImageHeight[k] = ch;
        }
    }
    // Tiles of an earlier, larger grid go.
    for (std::int32_t i = 0; i < kMaxTiles; ++i) {
        for (std::int32_t j = 0; j < kMaxTiles; ++j) {
            if (i < columns && j < rows) continue;
            // Textures are deleted only while texturesCreated is set, but the names and sizes are
            // cleared either way.
            if (b.tileTextures[i][j] != 0 && texturesCreated) glDeleteTextures(1, &b.tileTextures[i][j]);
            b.tileTextures[i][j] = 0;
            const int k = TileIndex(i, j);
            b.tileTextureWidth[k] = b.tileTextureHeight[k] = 0;
            b.tileImageWidth[k] = b.tileImageHeight[k] = 0;
        }
    }
    b.tileColumns = columns;
    b.tileRows = rows;
}

void OpenGLHalcyon::DrawBackground(std::int32_t n) {
    if (n < 0 || n >= kBackgroundCount) return;
    const BackgroundSlot& b = backend->backgrounds[n];
    // An empty or freed slot has no columns and draws nothing.
    if (b.tileColumns == 0) return;
    glDisable(GL_ALPHA_TEST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // When the multitexture entry point is loaded, texturing on unit 1 is switched off so that
    // only the tile's texture shows.
    if (auto activeTexture = ActiveTextureEntry()) {
        activeTexture(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        activeTexture(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    lastBoundSprite = 0;

    float x = 0;
    for (std::int32_t i = 0; i < b.tileColumns && i < kMaxTiles; ++i) {
        float y = 0;
        std::int32_t columnWidth = 0;
        for (std::int32_t j = 0; j < b.tileRows && j < kMaxTiles; ++j) {
            const int k = TileIndex(i, j);
            const float tw = static_cast<float>(b.tileTextureWidth[k]);
            const float th = static_cast<float>(b.tileTextureHeight[k]);
            const float iw = static_cast<float>(b.tileImageWidth[k]);
            const float ih = static_cast<float>(b.tileImageHeight[k]);
            glBindTexture(GL_TEXTURE_2D, b.tileTextures[i][j]);
            if (tw > 0 && th > 0) {
                // Texture coordinates cover only the recorded picture part. An 800 x 600 grab in a
                // 1024 tile gives u = 0.78125 and v = 0.5859375.
                const float u = iw / tw, v = ih / th;
                const QuadCorner q[4] = {{x, y + ih, 0, 0}, {x + iw, y + ih, u, 0}, {x + iw, y, u, v}, {x, y, 0, v}};
                DrawTexturedQuad(q);
            }
            // Tiles advance by the texture side, not by the picture part. The column's width is
            // taken from its last tile.
            y += th;
            columnWidth = b.tileTextureWidth[k];
        }
        x += static_cast<float>(columnWidth);
    }

    glEnable(GL_ALPHA_TEST);
    BindTextures(-1, -1, 0, nullptr);
    // The last tile is still bound to unit 0 and takes the sprites' filtering.
    const GLint filter = backend->smoothing ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void OpenGLHalcyon::FreeBackground(std::int32_t n) {
    if (n < 0 || n >= kBackgroundCount) return;
    BackgroundSlot& b = backend->backgrounds[n];
    if (texturesCreated) {
        for (auto& column : b.tileTextures)
            for (std::uint32_t& name : column)
                if (name != 0) glDeleteTextures(1, &name);
    }
    // Resetting to a default slot clears the grid size, so DrawBackground skips the slot
    // afterwards.
    b = BackgroundSlot{};
}

}  // namespace corvane

// The game played end to end: the desktop program on the test's X display, driven
// with xdotool, and what it shows read back from screenshots of its window and
// compared with the game's own font and pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using glintmaze_test::ChildProcess;
using glintmaze_test::RunCommand;
using glintmaze_test::WaitUntil;

const std::string kBuild = GLINTMAZE_BINARY_DIR;

// A picture as 0x00BBGGRR colours with alpha, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> alpha;
    std::uint32_t At(int x, int y) const { return colour[static_cast<size_t>(y) * width + x]; }
    bool Opaque(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x] != 0; }
    bool Empty() const { return width == 0; }
};

Picture FromBytes(const std::string& bytes, int w, int h, int channels) {
    Picture p;
    if (bytes.size() != static_cast<size_t>(w) * h * channels) return p;
    p.width = w;
    p.height = h;
    for (size_t i = 0; i < bytes.size(); i += channels) {
        const auto b = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + k])); };
        p.colour.push_back(b(0) | b(1) << 8 | b(2) << 16);
        p.alpha.push_back(channels == 4 ? static_cast<std::uint8_t>(b(3)) : 255);
    }
    return p;
}

// A picture file read by ImageMagick.
Picture LoadPicture(const std::string& name, int w, int h) {
    return FromBytes(RunCommand("convert '" + kBuild + "/" + name + "' -depth 8 rgba:- 2>/dev/null"), w, h, 4);
}

// The window's content as the X server shows it.
Picture Screenshot(const std::string& window) {
    return FromBytes(RunCommand("import -window " + window + " -depth 8 rgb:- 2>/dev/null"), 320, 240, 3);
}

// Whether every drawn glyph pixel of `text`, in the 8 x 8 font of 16 x 8 cells, shows
// at (x, y) in the font's own colour (black is the font's transparent colour).
bool ShowsText(const Picture& screen, const Picture& font, const std::string& text, int x, int y) {
    if (screen.Empty()) return false;
    int compared = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int g = static_cast<std::uint8_t>(text[i]) % 128;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                const int fx = (g % 16) * 8 + gx, fy = (g / 16) * 8 + gy;
                if (!font.Opaque(fx, fy) || font.At(fx, fy) == 0) continue;
                const int sx = x + static_cast<int>(i) * 8 + gx, sy = y + gy;
                if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) return false;
                if (screen.At(sx, sy) != font.At(fx, fy)) return false;
                ++compared;
            }
        }
    }
    return compared > 0;
}

// Whether the unturned sprite shows exactly with its top-left corner at (x, y); rows
// of the screen above `clearTop` are not compared.
bool ShowsSprite(const Picture& screen, const Picture& sprite, int x, int y, int clearTop = 0) {
    if (screen.Empty()) return false;
    int compared = 0;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            if (!sprite.Opaque(sx, sy)) continue;
            const int px = x + sx, py = y + sy;
            if (px < 0 || py < clearTop || px >= screen.width || py >= screen.height) continue;
            if (screen.At(px, py) != sprite.At(sx, sy)) return false;
            ++compared;
        }
    }
    return compared > 0;
}

// The share of a sprite's pixels that show, each channel within 40: turned sprites
// are resampled, even at 0 degrees.
double SpriteLikeness(const Picture& screen, const Picture& sprite, int x, int y) {
    if (screen.Empty()) return 0;
    int compared = 0, close = 0;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            const int px = x + sx, py = y + sy;
            if (!sprite.Opaque(sx, sy) || px < 0 || py < 0 || px >= screen.width || py >= screen.height) continue;
            ++compared;
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((screen.At(px, py) >> shift) & 0xFF);
                const int b = static_cast<int>((sprite.At(sx, sy) >> shift) & 0xFF);
                near = near && std::abs(a - b) <= 40;
            }
            close += near;
        }
    }
    return compared ? static_cast<double>(close) / compared : 0;
}

// "STUFE n", centred, at whatever height it has scrolled to.
bool ShowsLevelTitle(const Picture& screen, const Picture& font, int level) {
    const std::string title = "STUFE " + std::to_string(level);
    const int x = 160 - static_cast<int>(title.size()) * 4;
    for (int y = 0; y <= 232; ++y)
        if (ShowsText(screen, font, title, x, y)) return true;
    return false;
}

bool ShowsScores(const Picture& screen, const Picture& font, int score, int best) {
    const std::string line = "PUNKTE: " + std::to_string(score);
    const std::string centred = "BESTE: " + std::to_string(best);
    return ShowsText(screen, font, line, 8, 1) &&
           ShowsText(screen, font, centred, 160 - static_cast<int>(centred.size()) * 4, 1);
}

// The score shown, when both lines show it (no bomb has cleared it yet); -1 when the
// score lines cannot be read (an intro covers them).
int ReadScore(const Picture& screen, const Picture& font) {
    for (int v = 0; v <= 99; ++v)
        if (ShowsScores(screen, font, v, v)) return v;
    return -1;
}

// The centre of the flower on the board: flowers stand on the grid cells.
bool FindFlower(const Picture& screen, const Picture& flower, int& fx, int& fy) {
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 6; ++r) {
            const double x = c / 8.0 * 272 + 24, y = r / 6.0 * 208 + 16;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int left = static_cast<int>(x) - 16 + dx, top = static_cast<int>(y) - 16 + dy;
                    // The score lines (rows 1 to 8) may cover the top of a flower.
                    if (ShowsSprite(screen, flower, left, top, 10)) {
                        fx = left + 16;
                        fy = top + 16;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Keeps a screenshot for the failure message: the file it went to.
std::string Keep(const Picture& screen, const std::string& name) {
    if (screen.Empty()) return "(no screenshot)";
    std::string bytes;
    for (std::uint32_t c : screen.colour) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
        bytes += static_cast<char>((c >> 16) & 0xFF);
    }
    const std::string raw = glintmaze_test::TempDir() + name + ".rgb";
    const std::string png = kBuild + "/e2e_game_play_" + name + ".png";
    glintmaze_test::WriteFile(raw, bytes);
    RunCommand("convert -size 320x240 -depth 8 rgb:'" + raw + "' '" + png + "' 2>/dev/null");
    return png;
}

void Mouse(const std::string& window, const std::string& actions) {
    RunCommand("xdotool mousemove --window " + window + " " + actions + " 2>/dev/null");
}

// Keys are held as a person holds them: the game reads the keyboard once a frame.
void HoldKey(const std::string& window, const std::string& key) {
    RunCommand("xdotool keydown --window " + window + " " + key + " sleep 0.15 keyup --window " + window + " " + key +
               " 2>/dev/null");
}

class GamePlay : public ::testing::Test {
protected:
    void SetUp() override {
        font = LoadPicture("smalfont.png", 128, 64);
        flower = LoadPicture("flower.png", 32, 32);
        laserSelected = LoadPicture("laser_sel.png", 32, 32);
        ASSERT_FALSE(font.Empty());
        ASSERT_FALSE(flower.Empty());
        ASSERT_FALSE(laserSelected.Empty());
    }
    Picture font, flower, laserSelected;
};

TEST_F(GamePlay, IntroBoardDragScoreAndEscape) {
    ChildProcess game(kBuild + "/glintmaze-desktop", {});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000)) << game.Output();
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null");

    // The level's intro scrolls its title up the screen, then the board shows both
    // score lines.
    Picture screen;
    EXPECT_TRUE(WaitUntil([&] { return ShowsLevelTitle(screen = Screenshot(id), font, 1); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return ShowsScores(screen = Screenshot(id), font, 0, 0); }, 20000));

    // Turn the emitter toward the flower and let go. A blocker or mirror may stand in
    // the way: Return lays the level out anew and the next try goes on from there.
    int score = 0;
    for (int attempt = 0; attempt < 10 && score == 0; ++attempt) {
        int fx = 0, fy = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                screen = Screenshot(id);
                score = ReadScore(screen, font);
                return score > 0 || (score == 0 && FindFlower(screen, flower, fx, fy));
            },
            20000))
            << "attempt " << attempt << ", screen in " << Keep(screen, "no_flower");
        if (score > 0) break;  // the last try scored after all, only later than waited for
        Mouse(id, "16 224 mousedown 1");
        EXPECT_TRUE(WaitUntil([&] { return SpriteLikeness(Screenshot(id), laserSelected, 0, 208) > 0.8; }, 10000));
        Mouse(id, std::to_string((16 + fx) / 2) + " " + std::to_string((224 + fy) / 2));
        Mouse(id, std::to_string(fx) + " " + std::to_string(fy));
        // Held: the beam passes the flower without scoring; the grey line shows the turn.
        EXPECT_TRUE(WaitUntil(
            [&] {
                screen = Screenshot(id);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (!screen.Empty() && screen.At((16 + fx) / 2 + dx, (224 + fy) / 2 + dy) == 0x808080) return true;
                return false;
            },
            10000));
        EXPECT_EQ(ReadScore(screen, font), 0);
        Mouse(id, std::to_string(fx) + " " + std::to_string(fy) + " mouseup 1");
        // A beam sent back through the flower scores it twice: any score above 0 counts.
        WaitUntil([&] { return (score = ReadScore(Screenshot(id), font)) > 0; }, 3000);
        if (score <= 0) {
            score = 0;
            HoldKey(id, "Return");
        }
    }
    ASSERT_NE(score, 0) << "the beam never reached a flower";

    // The only flower of level 1 is gone: once its score has risen and faded, level 2.
    EXPECT_TRUE(WaitUntil([&] { return ShowsLevelTitle(Screenshot(id), font, 2); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return ShowsScores(Screenshot(id), font, score, score); }, 20000));

    HoldKey(id, "Escape");
    EXPECT_EQ(game.WaitForExit(10000), 0);
}

}  // namespace

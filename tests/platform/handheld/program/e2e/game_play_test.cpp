// The handheld game played end to end on the simulated console: the game runs on
// the process's main thread as on the console, while a script thread touches the
// screen, presses buttons and reads the displayed page back, comparing it with the
// game's own font and pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime_state.h"
#include "game/game_main.h"
#include "game/project_settings.h"
#include "platform/handheld/console/console_sim.h"
#include "program/runtime_start.h"
#include "tests/support/test_support.h"

namespace {

namespace console = corvane::console;
using glintmaze_test::RunCommand;

// The build folder, from a compile definition. Pictures are loaded from it, and the menu record is
// expected to name it.
const std::string kBuild = GLINTMAZE_BINARY_DIR;

// Packs 0x00BBGGRR into 5-6-5 form: red's top five bits go to bits 11–15, green's top six to bits
// 5–10, and blue's top five to bits 0–4. For example, pure red 0x000000FF becomes 0xF800, and
// 0x00FFFFFF becomes 0xFFFF.
std::uint16_t To565(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c << 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 19) & 0x001Fu));
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> colour;  // 0x00BBGGRR
    std::vector<std::uint8_t> alpha;
    // A width of 0 marks a failed load.
    bool Empty() const { return width == 0; }
};

Picture LoadPicture(const std::string& name, int w, int h) {
    // The external convert tool writes raw 8-bit RGBA to standard output, with its errors
    // discarded. Any output length other than w·h·4, including empty output when the tool or the
    // file is missing, gives an empty Picture.
    const std::string bytes = RunCommand("convert '" + kBuild + "/" + name + "' -depth 8 rgba:- 2>/dev/null");
    Picture p;
    if (bytes.size() != static_cast<size_t>(w) * h * 4) return p;
    p.width = w;
    p.height = h;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const auto b = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + k])); };
        // Each four-byte pixel is in R, G, B, A order, so red lands in the low byte of colour.
        p.colour.push_back(b(0) | b(1) << 8 | b(2) << 16);
        p.alpha.push_back(static_cast<std::uint8_t>(b(3)));
    }
    return p;
}

using Page = std::vector<std::uint16_t>;

// The font is a grid of 8×8 glyphs, 16 across: glyph g sits at column g%16 and row g/16, and each
// character is taken modulo 128. For example, 'A' (65) is read from font x 8–15 and y 32–39. Only
// lit font pixels, those with nonzero alpha and colour, are compared. A lit pixel off the 320×240
// page or of another colour fails the match, and at least one pixel must be compared.
bool ShowsText(const Page& page, const Picture& font, const std::string& text, int x, int y) {
    if (page.size() != 320u * 240u) return false;
    int compared = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int g = static_cast<std::uint8_t>(text[i]) % 128;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                const size_t f = static_cast<size_t>((g / 16) * 8 + gy) * font.width + (g % 16) * 8 + gx;
                if (font.alpha[f] == 0 || font.colour[f] == 0) continue;
                const int sx = x + static_cast<int>(i) * 8 + gx, sy = y + gy;
                if (sx < 0 || sy < 0 || sx >= 320 || sy >= 240) return false;
                if (page[static_cast<size_t>(sy) * 320 + sx] != To565(font.colour[f])) return false;
                ++compared;
            }
        }
    }
    return compared > 0;
}

bool ShowsLevelTitle(const Page& page, const Picture& font, int level) {
    const std::string title = "STUFE " + std::to_string(level);
    // Centres the title on x 160 at 4 pixels per half character; "STUFE 1" has 7 characters, which
    // starts it at x 132. Every row from 0 to 232 is tried, 232 being the last row where an
    // 8-pixel glyph fits.
    const int x = 160 - static_cast<int>(title.size()) * 4;
    for (int y = 0; y <= 232; ++y)
        if (ShowsText(page, font, title, x, y)) return true;
    return false;
}

int ReadScore(const Page& page, const Picture& font) {
    // Tries each value from 0 to 99 and accepts one only when the score at (8, 1) and the centred
    // best value both show it, so a page whose two numbers differ reads as -1.
    for (int v = 0; v <= 99; ++v) {
        const std::string best = "BESTE: " + std::to_string(v);
        if (ShowsText(page, font, "PUNKTE: " + std::to_string(v), 8, 1) &&
            ShowsText(page, font, best, 160 - static_cast<int>(best.size()) * 4, 1))
            return v;
    }
    return -1;
}

// Unlike ShowsText, pixels off the page or above clearTop are skipped instead of failing.
// Transparent sprite pixels never count, and at least one pixel must match. The page size is not
// checked here; FindFlower checks it.
bool ShowsSprite(const Page& page, const Picture& sprite, int x, int y, int clearTop) {
    int compared = 0;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            const size_t s = static_cast<size_t>(sy) * sprite.width + sx;
            if (sprite.alpha[s] == 0) continue;
            const int px = x + sx, py = y + sy;
            if (px < 0 || py < clearTop || px >= 320 || py >= 240) continue;
            if (page[static_cast<size_t>(py) * 320 + px] != To565(sprite.colour[s])) return false;
            ++compared;
        }
    }
    return compared > 0;
}

bool FindFlower(const Page& page, const Picture& flower, int& fx, int& fy) {
    if (page.size() != 320u * 240u) return false;
    // Candidate centres lie on an 8×6 grid, x = c/8·272 + 24 and y = r/6·208 + 16; for c = r = 1
    // that is (58, 50.67). Each is tried with a one-pixel shift either way, and clearTop 10 leaves
    // rows 1–8, where the score line is drawn, out of the comparison. The centre found is written
    // back.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 6; ++r) {
            const double x = c / 8.0 * 272 + 24, y = r / 6.0 * 208 + 16;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int left = static_cast<int>(x) - 16 + dx, top = static_cast<int>(y) - 16 + dy;
                    if (ShowsSprite(page, flower, left, top, 10)) {
                        fx = left + 16;
                        fy = top + 16;
                        return true;
                    }
                }
        }
    return false;
}

// The raw touch position that the default calibration turns into (x, y).
void Touch(int x, int y) {
    // Inverts the default calibration. rawX is rounded up, so (6203·rawX − 1501397) >> 16 lands on
    // x: for x 16, 2556175/6203 gives 412, which calibrates back to 16. rawY is rounded down, and
    // because its coefficient is negative that also lands on y: for y 224, 1452616/4200 gives 345,
    // which calibrates to 224.
    const auto rawX = static_cast<std::uint16_t>((std::int64_t{x} * 65536 + 1501397 + 6202) / 6203);
    const auto rawY = static_cast<std::uint16_t>((16132680 - std::int64_t{y} * 65536) / 4200);
    console::SetTouch(500, rawX, rawY);
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& condition, int ms) {
    // Checks every 20 ms and once more after the time is up, so a condition that comes true at the
    // deadline still counts.
    for (int waited = 0; waited < ms; waited += 20) {
        if (condition()) return true;
        Pause(20);
    }
    return condition();
}

// Plays one level-1 flower and ends the game with both volume buttons; each step
// that worked is written to `results`.
void Script(const std::string& results) {
    // Each line is flushed as soon as it is written, because the game ends the whole process while
    // this detached thread may still be running.
    std::ofstream out(results);
    const Picture font = LoadPicture("smalfont.png", 128, 64);
    const Picture flower = LoadPicture("flower.png", 32, 32);
    Page page;
    // Each call takes a fresh copy of the displayed page, and later checks in the same pass use
    // that copy.
    const auto shot = [&] { return page = console::DisplayedPage(); };
    if (!font.Empty() && !flower.Empty()) {
        if (WaitFor([&] { return ShowsLevelTitle(shot(), font, 1); }, 20000)) out << "intro STUFE 1\n" << std::flush;
        if (WaitFor([&] { return ReadScore(shot(), font) == 0; }, 20000)) out << "board PUNKTE: 0\n" << std::flush;
        int score = 0;
        // Up to ten attempts are made, and each stops early once a positive score is read.
        for (int attempt = 0; attempt < 10 && score <= 0; ++attempt) {
            int fx = 0, fy = 0;
            if (!WaitFor([&] { return FindFlower(shot(), flower, fx, fy); }, 10000)) break;
            // The drag starts at (16, 224) and passes through the midpoint to the flower. Each
            // pause is far longer than the 32 ms between touch reads, so every position is
            // sampled.
            Touch(16, 224);
            Pause(200);
            Touch((16 + fx) / 2, (224 + fy) / 2);
            Pause(200);
            Touch(fx, fy);
            Pause(300);
            // While the touch is still held, the score must still read 0.
            if (ReadScore(shot(), font) == 0) out << "held without scoring\n" << std::flush;
            console::SetTouch(0, 0, 0);
            // The lambda stores each reading in score, so after the wait score holds the last
            // value read, -1 when no number was recognised.
            WaitFor([&] { return (score = ReadScore(shot(), font)) > 0; }, 3000);
            if (score <= 0) {
                console::SetButtons(1u << 8);  // START lays the level out anew
                Pause(150);
                console::SetButtons(0);
            }
        }
        out << "score " << score << "\n" << std::flush;
    }
    // The end record is printed in a debug run.
    corvane::runtime.debugRun = 1;
    // Both of these bits held together end the game.
    console::SetButtons((1u << 16) | (1u << 17));
}

TEST(HandheldGamePlay, IntroBoardTouchDragScoreAndBothVolumeButtons) {
    const char* parent = std::getenv("HANDHELD_E2E_DIR");
    // A death-test child runs the test again in a new process; the environment variable lets it
    // reuse the parent's folder, so the results file is found afterwards.
    const std::string dir = parent != nullptr ? parent : glintmaze_test::MakeFreshTempDir();
    setenv("HANDHELD_E2E_DIR", dir.c_str(), 1);
    setenv("CORVANE_CONSOLE_SD", dir.c_str(), 1);
    setenv("CORVANE_CONSOLE_MENU_RECORD", (dir + "menu.txt").c_str(), 1);
    // The real clock is used here, unlike the unit tests, because the script thread paces itself
    // with real sleeps.
    setenv("CORVANE_CONSOLE_CLOCK", "real", 1);
    setenv("CORVANE_CONSOLE_WINDOW", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The child sends standard output to standard error so the end record can be matched. The game
    // runs on the child's main thread, and the script runs on a detached thread.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            console::Reset();
            std::thread(Script, dir + "results.txt").detach();
            corvane::ProgramEntry("handheld_e2e_tests ", 1, corvane::kGameProjectSettings,
                                  corvane::RunGameMainProgram);
        },
        testing::ExitedWithCode(0), "Init OK\n(.|\n)*shutdown\n-End On Line\n0\n");
    // Unset so that a later test makes a folder of its own.
    unsetenv("HANDHELD_E2E_DIR");
    const std::string results = glintmaze_test::ReadFile(dir + "results.txt");
    EXPECT_NE(results.find("intro STUFE 1\n"), std::string::npos) << results;
    EXPECT_NE(results.find("board PUNKTE: 0\n"), std::string::npos) << results;
    EXPECT_NE(results.find("held without scoring\n"), std::string::npos) << results;
    // A score line must be present, and it must not read 0.
    EXPECT_EQ(results.find("score 0\n"), std::string::npos) << results;
    EXPECT_NE(results.find("score "), std::string::npos) << results;
    // The menu program was started from the program's folder.
    EXPECT_EQ(glintmaze_test::ReadFile(dir + "menu.txt"), "gp2xmenu.pge\tgp2xmenu.gpe\t" + kBuild + "\r\n");
}

}  // namespace

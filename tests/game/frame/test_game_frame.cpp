// The game on a started runtime with a real window (so these tests run alone): the
// level intro and its background, the board and its score lines, picking and turning
// items with the pointer, the score pop-ups, level changes after a clear or a bomb,
// and Return.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/isaac.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "game/board_drawing.h"
#include "game/game_main.h"
#include "game/laser_tracing.h"
#include "game/level_building.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/renderer_lifetime.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/game/game_screen.h"
#include "tests/game/level_model.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/support/runtime_fixture.h"

namespace corvane {
namespace {

using glintmaze_test::ExpectedItem;
using glintmaze_test::ExpectedLevel;
using glintmaze_test::ItemsMatch;
using glintmaze_test::kFlashDraws;
using glintmaze_test::kIntroDraws;
using glintmaze_test::Picture;
using glintmaze_test::WordStream;

const std::string kAssets = std::string(GLINTMAZE_BINARY_DIR) + "/";

class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        glintmaze_test::UseGameProjectSettings();
        // Start-up ends a frame, which would wait while the window is inactive: as a
        // debug run the window never pauses.
        runtime.debugRun = 1;
        ::testing::internal::CaptureStdout();
        InitRuntime("", 0, "Glintmaze");
        ::testing::internal::GetCapturedStdout();
        runtime.debugRun = 0;
        ASSERT_NE(runtime.input, nullptr);
        // Nothing that happens to the focus pauses the frames from here on.
        runtime.running = 0;
        // The game's pictures lie beside the program.
        ASSERT_EQ(::chdir(GLINTMAZE_BINARY_DIR), 0);
        SetFrameRateLimit(0);  // the intros run as fast as they can draw
        font = glintmaze_test::LoadPicture(kAssets + "smalfont.png");
        ASSERT_EQ(font.width, 128);
    }
    void TearDown() override {
        ShutdownRuntime();
        host::Faults() = host::HostFaults{};
    }
    static void Add(GameState& state, double kind, double x, double y, double angle = 0) {
        BoardItem item;
        item.kind = kind;
        item.x = x;
        item.y = y;
        item.angle = angle;
        state.items.Append(item);
    }
    Picture font;
};

// The green ground with its 501 blades of grass, as the random words lay them out:
// the green shade first, then y, then x.
Picture ExpectedGrass(WordStream& words) {
    Picture p;
    p.width = 320;
    p.height = 240;
    p.colour.assign(320 * 240, 0x008000);
    p.alpha.assign(320 * 240, 255);
    for (int k = 0; k <= 500; ++k) {
        const std::uint32_t green = static_cast<std::uint32_t>(words.Draw(32) + 130);
        const int y = words.Draw(240);
        const int x = words.Draw(320);
        for (int py = y; py < y + 16 && py < 240; ++py)
            for (int px = x; px < x + 3 && px < 320; ++px) p.colour[static_cast<size_t>(py) * 320 + px] = green << 8;
    }
    return p;
}

int CountDifferent(const Picture& a, const Picture& b) {
    int n = 0;
    for (size_t i = 0; i < a.colour.size(); ++i) n += a.colour[i] != b.colour[i];
    return n;
}

TEST_F(GameFrameTest, BuildLevelLaysOutTheItemsThenDrawsTheGrassFromTheNextWords) {
    WordStream words(4242);
    const auto level1 = ExpectedLevel(1, words);
    const Picture grass = ExpectedGrass(words);
    const auto level2 = ExpectedLevel(2, words);

    LoadGamePictures();
    GameState state;
    IsaacSeed(4242);
    EXPECT_EQ(BuildLevel(state, 1), 0);
    EXPECT_TRUE(ItemsMatch(state, level1));
    // Every frame starts from the grass: it became background 0.
    const Picture screen = glintmaze_test::ReadBackBuffer();
    EXPECT_EQ(CountDifferent(screen, grass), 0);
    PlaceLevelItems(state, 2);
    EXPECT_TRUE(ItemsMatch(state, level2));
}

TEST_F(GameFrameTest, StartGameLoadsThePicturesAndBuildsLevel1) {
    WordStream words(77);
    const auto level1 = ExpectedLevel(1, words);
    IsaacSeed(77);
    GameSession session;
    StartGame(session);
    EXPECT_EQ(session.level, 1);
    EXPECT_TRUE(ItemsMatch(session.state, level1));
    EXPECT_EQ(runtime.input->pointerVisible, 1);
    double w = 0, h = 0;
    QueryFontSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    for (int sprite = 0; sprite < 7; ++sprite) {
        QuerySpriteSize(sprite, w, h);
        EXPECT_EQ(w, 32) << sprite;
        EXPECT_EQ(h, 32) << sprite;
    }
}

TEST_F(GameFrameTest, TheBoardShowsItsItemsAndBothScoreLines) {
    LoadGamePictures();
    GameState state;
    state.score = 12;
    state.best = 30;
    Add(state, ItemKind::Flower, 100, 100, 2);
    Add(state, ItemKind::Blocker, 200, 60);
    Add(state, ItemKind::Laser, 16, 224, 0);
    ClearScreenBlack();
    DrawBoard(state);
    EXPECT_EQ(state.levelClear, 0);
    Picture screen = glintmaze_test::ReadBackBuffer();
    EXPECT_TRUE(glintmaze_test::ShowsText(screen, font, "PUNKTE: 12", 8, 1));
    EXPECT_TRUE(glintmaze_test::ShowsText(screen, font, "BESTE: 30", 160 - 9 * 4, 1));
    EXPECT_TRUE(glintmaze_test::ShowsSprite(screen, glintmaze_test::LoadPicture(kAssets + "flower.png"), 84, 84));
    EXPECT_TRUE(glintmaze_test::ShowsSprite(screen, glintmaze_test::LoadPicture(kAssets + "blocker.png"), 184, 44));
    EXPECT_GT(glintmaze_test::SpriteLikeness(screen, glintmaze_test::LoadPicture(kAssets + "laser.png"), 0, 208), 0.9);

    state.items.RemoveAt(0);  // the last flower gone: the level is clear
    ClearScreenBlack();
    DrawBoard(state);
    EXPECT_EQ(state.levelClear, 1);
    screen = glintmaze_test::ReadBackBuffer();
    EXPECT_FALSE(glintmaze_test::ShowsSprite(screen, glintmaze_test::LoadPicture(kAssets + "flower.png"), 84, 84));
}

// Whether the colour shows within one pixel of (x, y).
bool ColourNear(const Picture& screen, int x, int y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (screen.At(x + dx, y + dy) == colour) return true;
    return false;
}

TEST_F(GameFrameTest, EachBeamSegmentHasItsOwnColourAndHoldingTheButtonChangesThem) {
    LoadGamePictures();
    // Nine segments in a zigzag, so that the colours wrap around.
    BoardItem laser;
    laser.kind = ItemKind::Laser;
    laser.x = 300;
    laser.y = 220;
    for (int k = 0; k <= 9; ++k) laser.path.Append(PathPoint{10.0 + 30 * k, k % 2 == 0 ? 40.0 : 100.0});
    for (double held : {0.0, 1.0}) {
        SCOPED_TRACE(held);
        ClearScreenBlack();
        DrawLaser(laser, held);
        const Picture screen = glintmaze_test::ReadBackBuffer();
        for (int k = 1; k <= 9; ++k) {
            const std::uint32_t c = static_cast<std::uint32_t>(k % 8);  // 1, 2, ..., 7, 0, 1
            const std::uint32_t next = (c + 1) % 8;
            const std::uint32_t expected = held == 0 ? (c * 16) << 8 | (next * 8 + 127) << 16
                                                     : (c * 16) | (next * 8 + 127) << 8 | 255u << 16;
            EXPECT_TRUE(ColourNear(screen, 10 + 30 * k - 15, 70, expected)) << "segment " << k;
        }
        EXPECT_GT(glintmaze_test::SpriteLikeness(screen, glintmaze_test::LoadPicture(kAssets + "laser.png"), 284, 204), 0.9);
    }
}

TEST_F(GameFrameTest, PressingPicksTheFirstMirrorOrEmitterWithin8Pixels) {
    GameState state;
    Add(state, ItemKind::Flower, 50, 50, 1);
    Add(state, ItemKind::Mirror, 100, 100, 45);
    Add(state, ItemKind::Mirror, 104, 100, 45);
    Add(state, ItemKind::Laser, 16, 224, 0);
    auto selected = [&] {
        std::vector<double> s;
        for (std::int32_t i = 0; i < state.items.size0; ++i) s.push_back(state.items.At(i).selected);
        return s;
    };

    HandlePointer(state, 50, 50, 1);  // flowers are not turned
    EXPECT_EQ(state.buttonHeld, 1);
    EXPECT_EQ(state.rotating, 0);
    EXPECT_EQ(selected(), (std::vector<double>{0, 0, 0, 0}));

    HandlePointer(state, 102, 106, 1);  // moved onto both mirrors while held: the first one
    EXPECT_EQ(state.rotating, 1);
    EXPECT_EQ(selected(), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(state.items.At(1).angle, 45);  // not turned in the frame it is picked

    HandlePointer(state, 0, 0, 0);
    EXPECT_EQ(state.buttonHeld, 0);
    EXPECT_EQ(state.rotating, 0);
    EXPECT_EQ(selected(), (std::vector<double>{0, 0, 0, 0}));

    HandlePointer(state, 111.9, 100, 1);  // only the second mirror is within 8 pixels
    EXPECT_EQ(selected(), (std::vector<double>{0, 0, 1, 0}));
    HandlePointer(state, 0, 0, 0);
    HandlePointer(state, 16, 216.1, 1);
    EXPECT_EQ(selected(), (std::vector<double>{0, 0, 0, 1}));
    HandlePointer(state, 0, 0, 0);
    HandlePointer(state, 16, 216, 1);  // exactly 8 pixels away: too far
    EXPECT_EQ(state.rotating, 0);
}

TEST_F(GameFrameTest, TheSelectedItemTurnsTowardThePointerBeyond16Pixels) {
    GameState state;
    Add(state, ItemKind::Mirror, 100, 100, 45);
    Add(state, ItemKind::Laser, 16, 224, 0);
    HandlePointer(state, 16, 224, 1);
    ASSERT_EQ(state.items.At(1).selected, 1);
    struct Case {
        double x, y, angle;
        bool turns;
    };
    const Case cases[] = {
        {200, 224, 0, true},    // right
        {16, 100, 90, true},    // up the screen
        {-100, 224, 180, true}, // left
        {116, 324, -45, true},  // down and right
        {16, 210, 0, false},    // 14 pixels away: keeps its angle
        {32, 224, 0, false},    // 16 pixels: still keeps it
    };
    double last = 0;
    for (const Case& c : cases) {
        HandlePointer(state, c.x, c.y, 1);
        const double a = state.items.At(1).angle;
        const double want = c.turns ? c.angle : last;
        EXPECT_NEAR(std::cos(a * M_PI / 180), std::cos(want * M_PI / 180), 1e-9) << c.x << ", " << c.y;
        EXPECT_NEAR(std::sin(a * M_PI / 180), std::sin(want * M_PI / 180), 1e-9) << c.x << ", " << c.y;
        last = a;
    }
    EXPECT_EQ(state.items.At(0).angle, 45);

    // A grey line from the pointer to the item shows while it turns.
    ClearScreenBlack();
    HandlePointer(state, 216, 224, 1);
    const Picture screen = glintmaze_test::ReadBackBuffer();
    EXPECT_TRUE(ColourNear(screen, 116, 224, 0x808080));
}

TEST_F(GameFrameTest, PopupsRiseForOneSecondThenGo) {
    LoadGamePictures();
    GameState state;
    const double now = 50000;
    state.popups.Append(ScorePopup{60, 100, 1000, now - 1500, 1});  // over: deleted
    state.popups.Append(ScorePopup{100, 148, 1000, now - 1000, 3}); // its last moment, 48 pixels up
    state.popups.Append(ScorePopup{200, 100, 1000, now - 1000.5, 2});
    state.popups.Append(ScorePopup{250, 100, 1000, now, 1});
    ClearScreenBlack();
    ShowScorePopups(state, now);
    ASSERT_EQ(state.popups.size0, 2);
    EXPECT_EQ(state.popups.At(0).points, 3);
    EXPECT_EQ(state.popups.At(1).points, 1);
    // At the end of its second the number is opaque.
    const Picture screen = glintmaze_test::ReadBackBuffer();
    EXPECT_TRUE(glintmaze_test::ShowsText(screen, font, "3", 100, 100));
    EXPECT_FALSE(glintmaze_test::ShowsText(screen, font, "1", 60, 52));
}

TEST_F(GameFrameTest, AClearedLevelAdvancesOnlyOnceThePopupsAreGone) {
    LoadGamePictures();
    GameSession session;
    session.level = 3;
    session.state.score = 9;
    session.state.levelClear = 1;
    session.state.popups.Append(ScorePopup{1, 1, 1000, 0, 2});
    AdvanceLevel(session);
    EXPECT_EQ(session.level, 3);
    EXPECT_EQ(session.state.items.size0, 0);

    session.state.popups.Dimension(0);
    WordStream words(9);
    const auto level4 = ExpectedLevel(4, words);
    IsaacSeed(9);
    AdvanceLevel(session);
    EXPECT_EQ(session.level, 4);
    EXPECT_TRUE(ItemsMatch(session.state, level4));
    EXPECT_EQ(session.state.score, 9);
    EXPECT_EQ(session.state.levelClear, 0);
}

TEST_F(GameFrameTest, ABombClearsTheScoreFlashesAndBuildsTheSameLevel) {
    LoadGamePictures();
    GameSession session;
    session.level = 9;
    session.state.score = 14;
    session.state.best = 14;
    session.state.bombHit = 1;
    WordStream words(31);
    words.Skip(kFlashDraws);
    const auto level9 = ExpectedLevel(9, words);
    IsaacSeed(31);
    AdvanceLevel(session);
    EXPECT_EQ(session.level, 9);
    EXPECT_TRUE(ItemsMatch(session.state, level9));
    EXPECT_EQ(session.state.score, 0);
    EXPECT_EQ(session.state.best, 14);
    EXPECT_EQ(session.state.bombHit, 0);
}

TEST_F(GameFrameTest, ABombWithTheLastFlowerIsForgiven) {
    LoadGamePictures();
    GameSession session;
    session.level = 9;
    session.state.score = 14;
    session.state.bombHit = 1;
    session.state.levelClear = 1;
    WordStream words(32);
    const auto level10 = ExpectedLevel(10, words);
    words.Skip(kIntroDraws);
    const std::uint32_t after = words.Next();
    IsaacSeed(32);
    AdvanceLevel(session);
    EXPECT_EQ(session.level, 10);
    EXPECT_TRUE(ItemsMatch(session.state, level10));
    EXPECT_EQ(session.state.score, 14);
    EXPECT_EQ(IsaacRefill(), after);  // no flash, no second build
}

TEST_F(GameFrameTest, ReturnRebuildsTheLevelOnceAndWaitsForItsRelease) {
    LoadGamePictures();
    GameSession session;
    session.level = 2;
    session.state.score = 5;
    Add(session.state, ItemKind::Laser, 16, 224, 0);
    Add(session.state, ItemKind::Flower, 300, 20, 1);

    WordStream words(55);
    const auto level2 = ExpectedLevel(2, words);
    words.Skip(kIntroDraws);
    const std::uint32_t after = words.Next();

    host::RefreshEvents();
    testing_support::PushFocus(runtime.mainWindow, true);
    testing_support::PushKey(runtime.mainWindow, SDL_SCANCODE_RETURN, true);
    // The key is let go a while later, from outside, as a person would; the frame
    // must not go on (and build again) before.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        testing_support::PushKey(runtime.mainWindow, SDL_SCANCODE_RETURN, false);
    });
    IsaacSeed(55);
    RunGameFrame(session);
    release.join();
    EXPECT_TRUE(ItemsMatch(session.state, level2));
    EXPECT_EQ(session.level, 2);
    EXPECT_EQ(session.state.score, 5);
    // Released: the next frames build nothing.
    RunGameFrame(session);
    RunGameFrame(session);
    EXPECT_EQ(IsaacRefill(), after);
}

}  // namespace
}  // namespace corvane

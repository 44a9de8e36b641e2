#include "game/game_main.h"

#include "core/frame_end.h"
#include "core/maths.h"
#include "game/board_drawing.h"
#include "game/game_colour.h"
#include "game/laser_tracing.h"
#include "game/level_building.h"
#include "gfx2d/commands_2d.h"
#include "platform/input_commands.h"
#include "program/frame_end.h"
#include "program/runtime_start.h"

namespace corvane {

namespace {

constexpr double kKeyReturn = 28;
constexpr double kPickDistanceSquared = 64;   // press within 8 pixels of an item
constexpr double kTurnDistanceSquared = 256;  // closer than 16 pixels the item keeps its angle
constexpr double kRisePixels = 48;
constexpr double kFlashFrames = 101;

}  // namespace

void LoadGamePictures() {
    LoadFontFile("smalfont.png", 0);
    const char* const pictures[] = {"mirror.png", "mirror_sel.png", "flower.png", "laser.png",
                                    "bomb.png",   "blocker.png",    "laser_sel.png"};
    for (int sprite = 0; sprite < 7; ++sprite) LOADSPRITE(pictures[sprite], sprite);
}

void StartGame(GameSession& session) {
    ShowMousePointer(1);
    LoadGamePictures();
    session.level = 1;
    BuildLevel(session.state, session.level);
}

void ShowScorePopups(GameState& state, double now) {
    for (std::int32_t i = 0; i < state.popups.size0;) {
        const ScorePopup p = state.popups.At(i);
        const double f = (now - p.startTime) / p.duration;
        if (f <= 1) {
            SetDrawAlpha(-0.001 - f);  // alpha 0.001 + f: it fades in as it rises
            PrintNumberAt(p.points, p.x, p.y - kRisePixels * f);
            ++i;
        } else {
            state.popups.RemoveAt(i);  // the next pop-up moves into place i
        }
    }
}

void HandlePointer(GameState& state, double pointerX, double pointerY, double leftButton) {
    RuntimeArray<BoardItem>& items = state.items;
    if (leftButton == 0) {
        state.buttonHeld = 0;
        state.rotating = 0;
        DeselectAllItems(items);
        return;
    }
    state.buttonHeld = 1;
    if (state.rotating == 0) {
        // The first mirror or emitter in build order under the pointer; it turns from
        // the next frame on.
        for (std::int32_t i = 0; i < items.size0; ++i) {
            BoardItem& item = items.At(i);
            if (item.kind != ItemKind::Mirror && item.kind != ItemKind::Laser) continue;
            if (SquaredDistance(item.x, item.y, pointerX, pointerY) < kPickDistanceSquared) {
                item.selected = 1;
                state.rotating = 1;
                break;
            }
        }
        return;
    }
    for (std::int32_t i = 0; i < items.size0; ++i) {
        BoardItem& item = items.At(i);
        if (item.selected == 0) continue;
        if (SquaredDistance(item.x, item.y, pointerX, pointerY) > kTurnDistanceSquared) {
            item.angle = 180 - Atan2Degrees(item.y - pointerY, item.x - pointerX);  // toward the pointer
            PutLine(pointerX, pointerY, item.x, item.y, 0x808080);
        }
        break;
    }
}

void AdvanceLevel(GameSession& session) {
    GameState& state = session.state;
    if (state.popups.size0 != 0) return;  // every score shows to its end first
    if (state.levelClear != 0) {
        session.level += 1;
        BuildLevel(state, session.level);  // clears bombHit: a bomb that went with the last flower is forgiven
    }
    if (state.bombHit != 0) {
        state.score = 0;
        for (double k = 1; k <= kFlashFrames; k += 1) {
            PutFilledRect(0, 0, 320, 240, ColourFromComponents(255, RandomInteger(255), 0));
            EndFrame();
        }
        BuildLevel(state, session.level);
    }
}

void RunGameFrame(GameSession& session) {
    GameState& state = session.state;
    const double now = ElapsedMilliseconds();
    DrawBoard(state);  // the beam traced in the frame before
    TraceLasers(state);
    ShowScorePopups(state, now);
    ReadMouseState(session.pointerX, session.pointerY, session.leftButton, session.rightButton);
    HandlePointer(state, session.pointerX, session.pointerY, session.leftButton);
    if (IsKeyDown(kKeyReturn) != 0) {
        BuildLevel(state, session.level);
        // Held Return builds once: wait for the release without ending a frame.
        while (IsKeyDown(kKeyReturn) != 0) {
        }
    }
    AdvanceLevel(session);
    EndFrame();
}

void GameMain() {
    GameSession session;
    StartGame(session);
    for (;;) RunGameFrame(session);
}

void RunGameMainProgram() { GameMain(); }

}  // namespace corvane

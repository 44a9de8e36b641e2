// The input commands on a started runtime: keys, typed characters, the mouse
// clamped to the screen, the joystick commands on virtual joysticks, the waiting
// commands and line and number input, driven by injected SDL events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_joystick.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/input_commands.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/platform/desktop/frame_key_script.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/platform/desktop/virtual_joysticks.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using namespace testing_support;
using Steps = std::vector<FrameKeyScript::Step>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string ErrorLog() { return glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt"); }

// A runtime started as the program starts it, its window hidden so that only the
// focus changes a test injects reach it. Two virtual joysticks are attached first,
// so that start-up finds them: a rumble pad and a plain stick.
class InputCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        host::Faults().noDirectInput = noDirectInput;
        host::ForceEffectLog().clear();
        ASSERT_TRUE(pads.OnlyVirtual()) << "a real joystick is attached";
        pad = &pads.Attach("Pad", 6, 32, 1, true);
        stick = &pads.Attach("Stick", 2, 4, 0);
        glintmaze_test::UseGameProjectSettings();
        ASSERT_EQ(::chdir("/"), 0);
        ::testing::internal::CaptureStdout();
        InitRuntime("", 0, "Glintmaze");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(runtime.input, nullptr);
        input = runtime.input;
        for (int i = 0; i < 10; ++i) {  // the focus changes of showing and hiding arrive
            host::RefreshEvents();
            host::Sleep(10);
        }
        Focus();
        lastTypedChar = 0;
        std::remove((host::TempPath() + "ErrorLog.txt").c_str());
    }
    void TearDown() override {
        // Keys and buttons a test left down are released, as when the focus goes, and
        // their presses reported: the next test starts from a quiet keyboard.
        PushFocus(runtime.mainWindow, false);
        host::RefreshEvents();
        for (int vk = 1; vk < 256; ++vk) host::GetAsyncKeyState(vk);
        ShutdownRuntime();
        host::Faults() = host::HostFaults{};
    }
    void Focus() {
        PushFocus(runtime.mainWindow, true);
        host::RefreshEvents();
    }
    void Key(SDL_Scancode key, bool down, const char* text = nullptr) {
        PushKey(runtime.mainWindow, key, down);
        if (text) PushText(runtime.mainWindow, text);
    }

    bool noDirectInput = false;
    VirtualJoysticks pads;
    VirtualJoystick* pad = nullptr;
    VirtualJoystick* stick = nullptr;
    InputSystem* input = nullptr;
};

// --- keys ----------------------------------------------------------------------------

TEST_F(InputCommandsTest, IsKeyDownAnswersOnEveryCallWhileTheKeyIsHeld) {
    EXPECT_EQ(IsKeyDown(28), 0.0);
    Key(SDL_SCANCODE_RETURN, true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(IsKeyDown(28), 1.0);
    // The low 8 bits of the 16-bit code pick the key; fractions are cut off.
    for (double code : {284.0, 28.9, 28 + 4096.0, -228.0, 32540.0}) EXPECT_EQ(IsKeyDown(code), 1.0) << code;
    EXPECT_EQ(IsKeyDown(29), 0.0);
    // Outside the 16-bit range, or no number: key code 0, never down with a
    // DirectInput keyboard.
    for (double code : {65564.0, -65508.0, 1e300, kNaN}) EXPECT_EQ(IsKeyDown(code), 0.0) << code;
    Key(SDL_SCANCODE_RETURN, false);
    EXPECT_EQ(IsKeyDown(28), 0.0);
}

class WindowsKeyStateCommandsTest : public InputCommandsTest {
protected:
    WindowsKeyStateCommandsTest() { noDirectInput = true; }
};

TEST_F(WindowsKeyStateCommandsTest, KeyCodeZeroReadsReturnAndSoDoCodesOutOfRange) {
    ASSERT_EQ(input->keyboard, nullptr);
    Key(SDL_SCANCODE_RETURN, true);
    for (double code : {0.0, 28.0, 156.0, 65564.0, -1e10, kNaN}) EXPECT_EQ(IsKeyDown(code), 1.0) << code;
    Key(SDL_SCANCODE_RETURN, false);
    host::RefreshEvents();
    IsKeyDown(28);  // the press since the last query is reported once
    EXPECT_EQ(IsKeyDown(0), 0.0);
}

TEST_F(InputCommandsTest, ATypedCharacterIsReportedOnceWhileHeld) {
    Key(SDL_SCANCODE_A, true, "a");
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "a");
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "");
    Key(SDL_SCANCODE_A, false);
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "");
    // A code-page character above 127 comes as its one byte.
    Key(SDL_SCANCODE_APOSTROPHE, true, "\xC3\xA4");
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "\xE4");
    Key(SDL_SCANCODE_APOSTROPHE, false);
}

// --- mouse ---------------------------------------------------------------------------

TEST_F(InputCommandsTest, TheMousePositionIsClampedToTheScreenAndStoredBack) {
    struct Case {
        double x, y;
        std::int32_t cx, cy;
    };
    const Case cases[] = {
        {-5, -7, 0, 0},        {500, 300, 319, 239}, {320, 240, 319, 239}, {319, 239, 319, 239},
        {0, 0, 0, 0},          {10.9, 20.9, 10, 20}, {kNaN, 100, 0, 100},   {-1e12, 1e12, 0, 0},  // no i32: the smallest one
    };
    for (const Case& c : cases) {
        SetMousePosition(c.x, c.y);
        double x, y, left, right;
        ReadMouseState(x, y, left, right);
        EXPECT_EQ(x, c.cx) << c.x;
        EXPECT_EQ(y, c.cy) << c.y;
        EXPECT_EQ(input->mouseX, c.cx);
        EXPECT_EQ(input->mouseY, c.cy);
    }
    // Movement beyond the edge stops at it.
    SetMousePosition(300, 100);
    input->mouseReread = 1;
    PushMotion(runtime.mainWindow, 1000, -1000);
    double x, y, left, right;
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 0);
}

TEST_F(InputCommandsTest, SetMousePositionNeitherClampsNorMovesTheSystemCursor) {
    SetMousePosition(-50, 9999.7);
    EXPECT_EQ(input->mouseX, -50);
    EXPECT_EQ(input->mouseY, 9999);
}

TEST_F(InputCommandsTest, ReadMouseStateReportsTheLeftAndRightButtons) {
    struct Case {
        Uint8 button;
        double left, right;
    };
    const Case cases[] = {{SDL_BUTTON_LEFT, 1, 0}, {SDL_BUTTON_RIGHT, 0, 1}, {SDL_BUTTON_MIDDLE, 0, 0}};
    for (const Case& c : cases) {
        PushButton(runtime.mainWindow, c.button, true);
        double x, y, left, right;
        ReadMouseState(x, y, left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        PushButton(runtime.mainWindow, c.button, false);
        ReadMouseState(x, y, left, right);
        EXPECT_EQ(left + right, 0);
    }
}

TEST_F(InputCommandsTest, ReadMouseAxisGivesTheFramesMovementWheelAndButtons) {
    ReadMouseAxis(0);  // the mouse is acquired: movement before that is not counted
    input->mouseReread = 1;
    PushMotion(runtime.mainWindow, 7, -3);
    PushWheel(runtime.mainWindow, 2);
    PushButton(runtime.mainWindow, SDL_BUTTON_MIDDLE, true);
    EXPECT_EQ(ReadMouseAxis(0), 7);
    // Later reads in the same frame repeat the sample.
    EXPECT_EQ(ReadMouseAxis(0), 7);
    EXPECT_EQ(ReadMouseAxis(1), -3);
    EXPECT_EQ(ReadMouseAxis(2), 1);
    EXPECT_EQ(ReadMouseAxis(3), 0);
    EXPECT_EQ(ReadMouseAxis(4), 0);
    EXPECT_EQ(ReadMouseAxis(5), 1);
    EXPECT_EQ(ReadMouseAxis(1.9), -3);
    for (double index : {6.0, -1.0, 1e20, kNaN}) EXPECT_EQ(ReadMouseAxis(index), 0.0) << index;
    input->mouseReread = 1;
    PushWheel(runtime.mainWindow, -1);
    EXPECT_EQ(ReadMouseAxis(2), -1);
    PushButton(runtime.mainWindow, SDL_BUTTON_MIDDLE, false);
}

TEST_F(InputCommandsTest, ShowMousePointerSwitchesThePointerMode) {
    ShowMousePointer(1);
    EXPECT_EQ(input->pointerVisible, 1);
    EXPECT_EQ(input->mouseCooperativeLevel, kMouseLevelNonExclusive);
    ShowMousePointer(0);
    EXPECT_EQ(input->pointerVisible, 0);
    EXPECT_EQ(input->mouseCooperativeLevel, kMouseLevelExclusive);
    ShowMousePointer(kNaN);  // not a number counts as not 0
    EXPECT_EQ(input->pointerVisible, 1);
    ShowMousePointer(-0.0);
    EXPECT_EQ(input->pointerVisible, 0);
}

// --- joysticks -----------------------------------------------------------------------

TEST_F(InputCommandsTest, JoystickCountAndNames) {
    EXPECT_EQ(GetJoystickCount(), 2);
    EXPECT_EQ(std::string(GetJoystickName(0).CStr()), "Pad, Pad");
    EXPECT_EQ(std::string(GetJoystickName(1.7).CStr()), "Stick, Stick");
    for (double n : {2.0, -1.0, 256.0, 1e12, kNaN}) EXPECT_EQ(std::string(GetJoystickName(n).CStr()), "") << n;
}

TEST_F(InputCommandsTest, AxesAreDividedBy32767AndClamped) {
    struct Case {
        Sint16 raw;
        double value;
    };
    const Case cases[] = {{0, 0.0}, {32767, 1.0}, {-32768, -1.0}, {16384, 16384 / 32767.0}, {-16384, -16384 / 32767.0}};
    double (*const axes[])(double) = {JoystickAxisX, JoystickAxisY, JoystickAxisZ,
                                      JoystickAxisRX, JoystickAxisRY, JoystickAxisRZ};
    for (const Case& c : cases) {
        for (int a = 0; a < 6; ++a) pad->Axis(a, c.raw);
        for (int a = 0; a < 6; ++a) EXPECT_EQ(axes[a](0), c.value) << "axis " << a << " at " << c.raw;
    }
    // Each command reads its own axis.
    for (int a = 0; a < 6; ++a) pad->Axis(a, static_cast<Sint16>(-1000 * (a + 1)));
    for (int a = 0; a < 6; ++a) EXPECT_EQ(axes[a](0), -1000.0 * (a + 1) / 32767.0) << a;
    // Joystick 1 has two axes; the others rest at 0.
    stick->Axis(1, 32767);
    EXPECT_EQ(JoystickAxisY(1), 1.0);
    EXPECT_EQ(JoystickAxisZ(1), 0.0);
}

TEST_F(InputCommandsTest, ButtonsReadTheirByteAndNumbersOutsideGiveZero) {
    pad->Button(0, true);
    pad->Button(31, true);
    struct Case {
        double joystick, button, value;
    };
    const Case cases[] = {
        {0, 0, 128},   {0, 1, 0},         {0, 31, 128},     {0, 31.9, 128},  {0, 32, 0},
        {0, -1, 0},    {0, kNaN, 0},      {0, 1e12, 0},     {0, -0.5, 128},  // -0.5 truncates to button 0
        {256, 0, 128}, {1e12, 0, 128},    {kNaN, 0, 128},   // joystick 0 again
        {255, 0, 0},   {-1, 0, 0},        {1, 0, 0},        {2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoystickButton(c.joystick, c.button), c.value) << c.joystick << ", " << c.button;
}

TEST_F(InputCommandsTest, TheHatGivesPovXAndPovYOnlyStraightAlongAnAxis) {
    struct Case {
        Uint8 hat;
        double x, y;
    };
    const Case cases[] = {
        {SDL_HAT_CENTERED, 0, 0}, {SDL_HAT_UP, 0, -1},       {SDL_HAT_RIGHT, 1, 0},
        {SDL_HAT_DOWN, 0, 1},     {SDL_HAT_LEFT, -1, 0},     {SDL_HAT_RIGHTUP, 0, 0},
        {SDL_HAT_RIGHTDOWN, 0, 0}, {SDL_HAT_LEFTDOWN, 0, 0}, {SDL_HAT_LEFTUP, 0, 0},
    };
    for (const Case& c : cases) {
        pad->Hat(0, c.hat);
        EXPECT_EQ(JoystickPovX(0), c.x) << int(c.hat);
        EXPECT_EQ(JoystickPovY(0), c.y) << int(c.hat);
    }
    // The stick has no hat; a number without a joystick is centred.
    EXPECT_EQ(JoystickPovY(1), 0.0);
    EXPECT_EQ(JoystickPovY(-1), 0.0);
}

TEST_F(InputCommandsTest, ReadJoystickDigitalCountsAxesFrom30000AndReadsJoystickZero) {
    struct Case {
        Sint16 raw;  // 29999 and 30000 stay 29999 and 30000 on the ±32768 range
        double digital;
    };
    const Case cases[] = {{0, 0}, {29999, 0}, {30000, 1}, {32767, 1}, {-29999, 0}, {-30000, -1}, {-32768, -1}};
    for (const Case& c : cases) {
        pad->Axis(0, c.raw);
        pad->Axis(1, c.raw);
        double x = 9, y = 9, b0 = 9, b1 = 9;
        ReadJoystickDigital(x, y, b0, b1);
        EXPECT_EQ(x, c.digital) << c.raw;
        EXPECT_EQ(y, c.digital) << c.raw;
        EXPECT_EQ(b0, 0);
        EXPECT_EQ(b1, 0);
    }
    pad->Button(1, true);
    stick->Button(0, true);
    double x, y, b0, b1;
    ReadJoystickDigital(x, y, b0, b1);
    EXPECT_EQ(b0, 0);
    EXPECT_EQ(b1, 128);
}

TEST_F(InputCommandsTest, PlayJoystickForceStartsOneConstantForce) {
    PlayJoystickForce(0, 250, 1, 0);
    ASSERT_EQ(host::ForceEffectLog().size(), 1u);
    host::ForceEffectRecord r = host::ForceEffectLog()[0];
    EXPECT_EQ(r.productName, "Pad");
    EXPECT_EQ(r.iterations, 1u);
    EXPECT_EQ(r.description.duration, 250000u);
    EXPECT_EQ(r.description.magnitude, 5000);
    EXPECT_EQ(r.description.direction[0], 32767);
    EXPECT_EQ(r.description.direction[1], 0);
    EXPECT_EQ(pad->lowRumble, 32767);

    PlayJoystickForce(0.9, 100, 2, -2);
    ASSERT_EQ(host::ForceEffectLog().size(), 2u);
    r = host::ForceEffectLog()[1];
    EXPECT_EQ(r.description.magnitude, 10000);
    EXPECT_EQ(r.description.direction[0], 32767);
    EXPECT_EQ(r.description.direction[1], -32767);
    EXPECT_EQ(pad->lowRumble, 65535);

    // Durations beyond the float range play for ever; other joysticks and numbers
    // without one play nothing.
    PlayJoystickForce(0, 1e300, 0, 1);
    EXPECT_EQ(host::ForceEffectLog().back().description.duration, host::kInfiniteDuration);
    const std::size_t played = host::ForceEffectLog().size();
    for (double n : {1.0, 2.0, -1.0, 256.0, kNaN}) PlayJoystickForce(n, 100, 1, 1);
    EXPECT_EQ(host::ForceEffectLog().size(), played);
}

// --- waiting -------------------------------------------------------------------------

TEST_F(InputCommandsTest, RefreshInputWhileWaitingEndsTheProgramOnEscape) {
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            Key(SDL_SCANCODE_ESCAPE, true);
            RefreshInputWhileWaiting();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ErrorLog().rfind("-End On Line\r\n0\r\n", 0), 0u) << ErrorLog();
}

TEST_F(InputCommandsTest, WithEscapeNotEndingTheProgramAHeldEscapeEndsTheWait) {
    runtime.escapeEndsProgram = 0;
    using Clock = std::chrono::steady_clock;
    auto took = [] {
        const auto start = Clock::now();
        RefreshInputWhileWaiting();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // 15 passes of 5 ms each when nothing ends the wait. The shortest of a few waits
    // with Escape held shows the first pass ending it, however busy the machine.
    Key(SDL_SCANCODE_ESCAPE, true);
    double held = took();
    for (int i = 0; i < 2; ++i) held = std::min(held, took());
    Key(SDL_SCANCODE_ESCAPE, false);
    const double idle = took();
    // Escape is an ordinary held key now: the wait ends at its first pass and the
    // program goes on (an end would not come back here).
    EXPECT_LT(held, 40.0);
    // Nothing held: the step gives up only after all its passes.
    EXPECT_GE(idle, 70.0);
}

TEST_F(InputCommandsTest, WaitForKeyTakesAKeyTypedBeforeIt) {
    Key(SDL_SCANCODE_K, true, "k");
    WaitForKey();
    // The key was taken: it is not typed a second time while held.
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "");
    EXPECT_EQ(IsKeyDown(37), 1.0);
}

TEST_F(InputCommandsTest, WaitForKeyDoesNotTakeAHeldKeyThatWasReportedBefore) {
    Key(SDL_SCANCODE_A, true, "a");
    ASSERT_EQ(std::string(GetTypedCharacter().CStr()), "a");
    std::atomic<bool> typed{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Key(SDL_SCANCODE_A, false);
        typed = true;  // before the press: the wait may only end after this
        Key(SDL_SCANCODE_B, true, "b");
    });
    WaitForKey();
    user.join();
    EXPECT_TRUE(typed);
}

TEST_F(InputCommandsTest, WaitForKeyEndsTheProgramOnEscape) {
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            Key(SDL_SCANCODE_ESCAPE, true);  // Escape types nothing: the wait goes on
            WaitForKey();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ErrorLog().rfind("-End On Line\r\n0\r\n", 0), 0u) << ErrorLog();
}

TEST_F(InputCommandsTest, WaitForMouseButtonWaitsForTheButtonsToBeReleasedFirst) {
    PushButton(runtime.mainWindow, SDL_BUTTON_LEFT, true);
    std::atomic<bool> pressedAgain{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        PushButton(runtime.mainWindow, SDL_BUTTON_LEFT, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pressedAgain = true;
        PushButton(runtime.mainWindow, SDL_BUTTON_RIGHT, true);
    });
    WaitForMouseButton();
    user.join();
    EXPECT_TRUE(pressedAgain);
    double x, y, left, right;
    ReadMouseState(x, y, left, right);
    EXPECT_EQ(right, 1.0);
}

TEST_F(InputCommandsTest, WaitForMouseButtonEndsTheProgramOnEscape) {
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            Key(SDL_SCANCODE_ESCAPE, true);
            WaitForMouseButton();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

// --- line and number input -------------------------------------------------------------

TEST_F(InputCommandsTest, ReadLineInputAppendsTypedCharactersUntilReturn) {
    Steps steps;
    FrameKeyScript::Type(steps, SDL_SCANCODE_L, "l");
    FrameKeyScript::Type(steps, SDL_SCANCODE_L, "l");  // the same key twice: two characters
    FrameKeyScript::Type(steps, SDL_SCANCODE_SPACE, " ");
    FrameKeyScript::Type(steps, SDL_SCANCODE_APOSTROPHE, "\xC3\xB6");
    steps.push_back({SDL_SCANCODE_LSHIFT, true});
    FrameKeyScript::Type(steps, SDL_SCANCODE_X, "X");
    steps.push_back({SDL_SCANCODE_LSHIFT, false});
    FrameKeyScript::Type(steps, SDL_SCANCODE_KP_ENTER);
    RuntimeString text("A");
    {
        FrameKeyScript script(runtime.mainWindow, steps);
        ReadLineInput(text, 10, 20);
    }
    EXPECT_EQ(std::string(text.CStr()), "All \xF6X");
    // Its background slot is given back.
    EXPECT_EQ(runtime.renderer->backend->backgrounds[3].tileColumns, 0);
}

TEST_F(InputCommandsTest, BackspaceRemovesTheLastCharacterAndStopsAtAnEmptyText) {
    runtime.renderer->GrabBackground(3);  // a slot the program used before is overwritten
    ASSERT_NE(runtime.renderer->backend->backgrounds[3].tileColumns, 0);
    Steps steps;
    for (int i = 0; i < 3; ++i) FrameKeyScript::Type(steps, SDL_SCANCODE_BACKSPACE);
    FrameKeyScript::Type(steps, SDL_SCANCODE_RETURN);
    RuntimeString text("ab");
    {
        FrameKeyScript script(runtime.mainWindow, steps);
        ReadLineInput(text, 0, 0);
    }
    EXPECT_EQ(std::string(text.CStr()), "");
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_EQ(runtime.renderer->backend->backgrounds[3].tileColumns, 0);
}

TEST_F(InputCommandsTest, ReadNumberInputReadsTheEnteredText) {
    struct Case {
        std::vector<std::pair<SDL_Scancode, const char*>> keys;
        double value;
    };
    const Case cases[] = {
        {{{SDL_SCANCODE_3, "3"}, {SDL_SCANCODE_PERIOD, "."}, {SDL_SCANCODE_5, "5"}}, 3.5},
        {{{SDL_SCANCODE_MINUS, "-"}, {SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_X, "x"}}, -2},
        {{{SDL_SCANCODE_A, "a"}, {SDL_SCANCODE_B, "b"}}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        Steps steps;
        for (const auto& [key, text] : c.keys) FrameKeyScript::Type(steps, key, text);
        FrameKeyScript::Type(steps, SDL_SCANCODE_RETURN);
        double value = 99;
        {
            FrameKeyScript script(runtime.mainWindow, steps);
            ReadNumberInput(value, 5.5, 7.5);
        }
        EXPECT_EQ(value, c.value);
        // The entry ended while Return was down: a scan sees it released, or the
        // next Return would count as held.
        Key(SDL_SCANCODE_RETURN, false);
        EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "");
    }
}

TEST_F(InputCommandsTest, LineInputEndsTheProgramOnEscapeThroughTheFrameEnd) {
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            Steps steps;
            steps.push_back({SDL_SCANCODE_ESCAPE, true});
            FrameKeyScript script(runtime.mainWindow, steps);
            RuntimeString text;
            ReadLineInput(text, 0, 0);
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ErrorLog().rfind("-End On Line\r\n0\r\n", 0), 0u) << ErrorLog();
}

// --- no runtime ----------------------------------------------------------------------

TEST(InputCommandsWithoutRuntimeTest, EveryCommandAnswersNeutrallyBeforeStartUp) {
    ASSERT_EQ(runtime.input, nullptr);
    EXPECT_EQ(IsKeyDown(28), 0.0);
    EXPECT_EQ(std::string(GetTypedCharacter().CStr()), "");
    EXPECT_EQ(JoystickButton(0, 0), 0.0);
    EXPECT_EQ(JoystickPovY(0), 0.0);
    EXPECT_EQ(JoystickAxisX(0), 0.0);
    EXPECT_EQ(GetJoystickCount(), 0.0);
    EXPECT_EQ(std::string(GetJoystickName(0).CStr()), "");
    double x = 1, y = 1, l = 1, r = 1;
    ReadMouseState(x, y, l, r);
    EXPECT_EQ(x + y + l + r, 0.0);
    EXPECT_EQ(ReadMouseAxis(0), 0.0);
    PlayJoystickForce(0, 100, 1, 1);
    ShowMousePointer(1);
    SetMousePosition(1, 1);
    RefreshInputWhileWaiting();
    WaitForKey();
    WaitForMouseButton();
    RuntimeString text("kept");
    ReadLineInput(text, 0, 0);
    EXPECT_EQ(std::string(text.CStr()), "kept");
}

}  // namespace
}  // namespace corvane

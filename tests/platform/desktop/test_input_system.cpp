// The input system on real SDL events: key codes, the mouse sample per frame, typed
// characters, focus loss, and the Windows fallbacks when DirectInput is absent.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using namespace testing_support;

// The X pointer is one for the whole display: tests that move it take turns.
class PointerLock {
public:
    // Opens or creates a lock file in the build directory and holds an exclusive flock on it,
    // blocking until any other test process holding it closes its descriptor. If open fails, the
    // test runs without the lock.
    PointerLock() : fd_(::open(GLINTMAZE_BINARY_DIR "/pointer-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    // Closing the descriptor releases the flock.
    ~PointerLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    // -1 when the lock file could not be opened.
    int fd_;
};

// A hidden window of its own: it never takes the focus, so focus changes of other
// programs on the display cannot reach it; the tests inject the ones they want.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        // The error log is removed, so Log() holds only what this test's Open wrote.
        std::remove((host::TempPath() + "ErrorLog.txt").c_str());
        lastTypedChar = 0;
        ASSERT_TRUE(host::RegisterWindowClass("InputTest", nullptr));
        window = host::CreateWindow("InputTest", "input", host::WindowStyle::Caption, 100, 80, 320, 240, 0);
        ASSERT_NE(window, host::kNoWindow);
        host::RefreshEvents();
    }
    void TearDown() override {
        input.reset();
        // Keys a test left down are released, as when the focus goes.
        PushFocus(window, false);
        host::RefreshEvents();
        // Querying every virtual key consumes any press still pending since the last query, so a
        // tap cannot reach the next test.
        for (int vk = 1; vk < 256; ++vk) host::GetAsyncKeyState(vk);  // and reported
        host::DestroyWindow(window);
        host::Faults() = host::HostFaults{};
    }
    // true asks for the exclusive device mouse with a hidden pointer; false leaves the pointer
    // visible and makes no mouse device.
    void Open(bool exclusiveMouse) {
        input = std::make_unique<InputSystem>();
        input->Open(window, exclusiveMouse);
    }
    void Key(SDL_Scancode sc, bool down, SDL_Keycode key = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
        PushKey(window, sc, down, key, mod);
    }
    // A key press that types `text`, as the X server sends it.
    void Type(SDL_Scancode sc, const char* text, Uint16 mod = KMOD_NONE) {
        PushKey(window, sc, true, SDLK_UNKNOWN, mod);
        PushText(window, text);
    }
    static std::string Log() { return glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt"); }
    // Counts the keyState entries whose high bit 0x80 marks them down.
    int KeysDown() const {
        int n = 0;
        for (std::uint8_t k : input->keyState) n += (k & 0x80) != 0;
        return n;
    }
    // The screen position of the window's client point (0, 0).
    host::Point WindowOrigin() const {
        host::Point p;
        host::ClientToScreen(window, p);
        return p;
    }

    host::WindowHandle window = host::kNoWindow;
    std::unique_ptr<InputSystem> input;
};

// --- keyboard --------------------------------------------------------------------

TEST_F(InputTest, KeysReadByScanCodeWithExtendedKeysAt128Up) {
    Open(true);
    ASSERT_NE(input->keyboard, nullptr);
    struct Case {
        SDL_Scancode sdl;
        int code;
    };
    // Codes up to 88 are the base set. Each extended key is its base code plus 128: keypad Enter
    // is 28 + 128 = 156, and Right Ctrl is 29 + 128 = 157.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_Q, 16},         {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},     {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_LALT, 56},      {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_F4, 62},
        {SDL_SCANCODE_KP_7, 71},      {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_F12, 88},
        // the extended keys: their base code + 128
        {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},    {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_RALT, 184},     {SDL_SCANCODE_HOME, 199},     {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},   {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},      {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_LGUI, 219},     {SDL_SCANCODE_APPLICATION, 221},
    };
    for (const Case& c : cases) {
        Key(c.sdl, true);
        input->PollKeyboard();
        EXPECT_TRUE(input->TestKey(c.code)) << c.code;
        // Exactly one key down shows no other entry picked up or kept the bit.
        EXPECT_EQ(KeysDown(), 1) << "only key " << c.code << " is down";
        Key(c.sdl, false);
        input->PollKeyboard();
        EXPECT_FALSE(input->TestKey(c.code)) << c.code;
    }
}

TEST_F(InputTest, OnlyTheLowEightBitsOfAKeyCodeCount) {
    Open(true);
    Key(SDL_SCANCODE_RETURN, true);
    input->PollKeyboard();
    // TestKey uses only code & 0xFF: 284 is 256 + 28, 1052 & 0xFF is 28, and -228 in two's
    // complement also ends in 28.
    for (int code : {28, 284, 28 + 1024, -228}) EXPECT_TRUE(input->TestKey(code)) << code;
    EXPECT_FALSE(input->TestKey(29));
}

TEST_F(InputTest, TheStateChangesOnlyWhenPolled) {
    Open(true);
    Key(SDL_SCANCODE_SPACE, true);
    // keyState is a snapshot that only PollKeyboard updates.
    EXPECT_FALSE(input->TestKey(57));  // not polled yet
    input->PollKeyboard();
    EXPECT_TRUE(input->TestKey(57));
}

TEST_F(InputTest, FocusLossReleasesHeldKeysUntilTheFocusComesBack) {
    Open(true);
    Key(SDL_SCANCODE_LEFT, true);
    input->PollKeyboard();
    ASSERT_TRUE(input->TestKey(203));

    // The release goes to another window: the key must not stay down.
    PushFocus(window, false);
    input->PollKeyboard();
    EXPECT_FALSE(input->TestKey(203));
    // Losing the focus unacquires the keyboard and clears what was held, and the host records the
    // focus as lost.
    EXPECT_FALSE(input->keyboard->Acquired());
    EXPECT_TRUE(host::WindowFocusLost(window));
    // Without the focus the keyboard cannot be acquired.
    Key(SDL_SCANCODE_UP, true);
    input->PollKeyboard();
    EXPECT_FALSE(input->TestKey(200));
    // A key pressed while the focus is away is not recorded.
    EXPECT_EQ(KeysDown(), 0);

    PushFocus(window, true);
    Key(SDL_SCANCODE_DOWN, true);
    input->PollKeyboard();
    // The poll after the focus returns acquires the keyboard again before it reads.
    EXPECT_TRUE(input->keyboard->Acquired());
    EXPECT_TRUE(input->TestKey(208));
}

// Two other messages are posted around a key press. After the poll only those two remain, in
// order, told apart by their wParam of 7 and 8; key messages lie in 0x100..0x108.
TEST_F(InputTest, PollingTakesKeyMessagesOutOfTheQueueAndKeepsTheRest) {
    Open(true);
    host::PostMessage(window, host::kMsgEraseBackground, 7, 0);
    Key(SDL_SCANCODE_A, true);
    host::PostMessage(window, host::kMsgEraseBackground, 8, 0);
    host::RefreshEvents();
    input->PollKeyboard();
    host::Message m;
    std::vector<std::uintptr_t> left;
    while (host::PeekMessage(window, m, true)) {
        EXPECT_FALSE(m.message >= 0x100 && m.message <= 0x108) << m.message;
        left.push_back(m.wParam);
    }
    EXPECT_EQ(left, (std::vector<std::uintptr_t>{7, 8}));
}

// Mode 0 fills keyMap, scan code to virtual key, from a fixed layout; codes without a key read 0
// or 255. Mode 1 makes the map the identity over all 256 codes. No InputSystem::Open is needed for
// either.
TEST(KeyMap, GermanVirtualKeysWithoutADirectInputKeyboard) {
    InputSystem input;
    input.BuildKeyMap(0);
    struct Case {
        int code;
        int vk;
    };
    const Case cases[] = {
        {0, 13},   {1, 27},    {2, 49},    {11, 48},   {12, 219},  {14, 8},    {21, 90},  {28, 13},
        {39, 192}, {44, 89},   {54, 16},   {56, 18},   {58, 0},    {62, 115},  {83, 110}, {84, 255},
        {86, 226}, {88, 123},  {156, 13},  {157, 17},  {181, 111}, {184, 18},  {200, 38}, {211, 46},
        {221, 93}, {222, 255}, {255, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(input.keyMap[c.code], c.vk) << c.code;
    input.BuildKeyMap(1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(input.keyMap[i], i);
}

TEST_F(InputTest, MapModeZeroDropsTheKeyboardDevice) {
    Open(true);
    ASSERT_NE(input->keyboard, nullptr);
    // Building the mode 0 map on an open input object also releases its keyboard device, so keys
    // then come from the Windows key state.
    input->BuildKeyMap(0);
    EXPECT_EQ(input->keyboard, nullptr);
    EXPECT_EQ(input->keyMap[21], 90);
}

// --- opening ---------------------------------------------------------------------

TEST_F(InputTest, OpenWithDirectInputMakesDevicesAndLogsNothing) {
    // This test reads the shared pointer, so it takes its turn.
    PointerLock lock;
    host::Point cursor;
    ASSERT_TRUE(host::GetCursorPos(cursor));
    Open(true);
    EXPECT_NE(input->directInput, nullptr);
    ASSERT_NE(input->keyboard, nullptr);
    ASSERT_NE(input->mouse, nullptr);
    EXPECT_TRUE(input->keyboard->Acquired());
    EXPECT_TRUE(input->mouse->Acquired());
    EXPECT_TRUE(input->mouse->Exclusive());
    // Level 5 goes with the hidden exclusive mouse; the pointer-mode test below shows level 6 for
    // the visible one.
    EXPECT_EQ(input->mouseCooperativeLevel, 5);
    EXPECT_EQ(input->pointerVisible, 0);
    EXPECT_EQ(input->keyMap[21], 21);  // identity
    EXPECT_EQ(input->joystickCount, 0);
    EXPECT_EQ(input->window, window);
    // A successful Open writes nothing to the error log.
    EXPECT_EQ(Log(), "");
    // The virtual position starts at the cursor, in client pixels.
    const host::Point origin = WindowOrigin();
    EXPECT_EQ(input->mouseX, cursor.x - origin.x);
    EXPECT_EQ(input->mouseY, cursor.y - origin.y);
}

// Without the exclusive mouse there is no mouse device, and the arrow pointer stays visible.
TEST_F(InputTest, OpenWithoutExclusiveMouseShowsThePointerAndMakesNoMouse) {
    PointerLock lock;
    Open(false);
    EXPECT_EQ(input->mouse, nullptr);
    EXPECT_EQ(input->pointerVisible, 1);
    EXPECT_EQ(host::GetCursor(), host::CursorImage::Arrow);
    EXPECT_TRUE(host::CursorShown());
}

TEST_F(InputTest, WithoutDirectInputTheWindowsKeyStateServes) {
    host::Faults().noDirectInput = true;
    Open(true);
    // The single log line ends with CR LF.
    EXPECT_EQ(Log(), "No DX_Input\r\n");
    EXPECT_EQ(input->directInput, nullptr);
    EXPECT_EQ(input->keyboard, nullptr);
    EXPECT_EQ(input->mouse, nullptr);
    EXPECT_EQ(input->pointerVisible, 0);
    EXPECT_EQ(input->keyMap[21], 90);  // the German map

    // Return, keypad Enter and key code 0 all read the Return key.
    Key(SDL_SCANCODE_RETURN, true);
    // Code 284 reduces to 28; codes 0, 28 and 156 all map to the same virtual key in the mode 0
    // map, so all four read Return.
    for (int code : {28, 0, 156, 284}) EXPECT_TRUE(input->TestKey(code)) << code;
    Key(SDL_SCANCODE_RETURN, false);
    // Released and already reported: up.
    EXPECT_FALSE(input->TestKey(28));

    // A tap between two queries is still seen, once.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    // The asynchronous key state remembers a press between two queries and reports it once; the
    // second query finds it gone.
    EXPECT_TRUE(input->TestKey(57));
    EXPECT_FALSE(input->TestKey(57));

    // CapsLock has no virtual key in the map: never down.
    Key(SDL_SCANCODE_CAPSLOCK, true);
    // Code 58 maps to 0 in the mode 0 map.
    EXPECT_FALSE(input->TestKey(58));
    Key(SDL_SCANCODE_CAPSLOCK, false);

    // Right Shift reads as Shift (both Shift codes map to it).
    Key(SDL_SCANCODE_RSHIFT, true);
    EXPECT_TRUE(input->TestKey(42));
    EXPECT_TRUE(input->TestKey(54));
    Key(SDL_SCANCODE_RSHIFT, false);

    // The key state itself is read by virtual key.
    Key(SDL_SCANCODE_ESCAPE, true);
    input->PollKeyboard();
    // Without DirectInput, PollKeyboard fills keyState by virtual key, and Escape's is 27.
    EXPECT_EQ(input->keyState[27], 0x80);
}

// --- mouse -----------------------------------------------------------------------

TEST_F(InputTest, OneMouseSamplePerFrame) {
    Open(true);  // exclusive: movement comes from the device
    const std::int32_t x0 = input->mouseX, y0 = input->mouseY;
    // Setting mouseReread to 1 marks a new frame: the next ReadMouse takes a fresh sample and sets
    // it back to 0.
    input->mouseReread = 1;
    PushMotion(window, 5, -3);
    PushMotion(window, 2, 1);
    MouseState s;
    ASSERT_TRUE(input->ReadMouse(s));
    // Both queued motions sum into one sample: 5 + 2 and -3 + 1.
    EXPECT_EQ(s.dx, 7);
    EXPECT_EQ(s.dy, -2);
    EXPECT_EQ(input->mouseReread, 0);

    // Later reads in the same frame report the same movement and do not move again.
    PushMotion(window, 40, 40);
    MouseState again;
    ASSERT_TRUE(input->ReadMouse(again));
    EXPECT_EQ(again.dx, 7);
    EXPECT_EQ(again.dy, -2);
    EXPECT_EQ(input->mouseX, x0 + 7);
    EXPECT_EQ(input->mouseY, y0 - 2);

    // The next frame samples anew.
    input->mouseReread = 1;
    PushMotion(window, -4, 9);
    MouseState next;
    ASSERT_TRUE(input->ReadMouse(next));
    EXPECT_EQ(next.dx, -4);
    EXPECT_EQ(next.dy, 9);
    // x0 + 7 - 4 = x0 + 3 and y0 - 2 + 9 = y0 + 7.
    EXPECT_EQ(input->mouseX, x0 + 3);
    EXPECT_EQ(input->mouseY, y0 + 7);
}

TEST_F(InputTest, WheelAndButtonsFromTheDevice) {
    Open(true);
    struct Case {
        int wheelSteps;
        bool flipped;
        std::int16_t wheel;
    };
    // Only the sign of the wheel is kept: 1 gives 1, -3 gives -1, and no event gives 0. Flipped, 2
    // steps give -1. cachedWheel keeps the value for later reads in the same frame.
    for (const Case c : {Case{1, false, 1}, Case{-3, false, -1}, Case{0, false, 0}, Case{2, true, -1}}) {
        input->mouseReread = 1;
        if (c.wheelSteps != 0) PushWheel(window, c.wheelSteps, c.flipped);
        MouseState s;
        ASSERT_TRUE(input->ReadMouse(s));
        EXPECT_EQ(s.wheel, c.wheel) << c.wheelSteps;
        EXPECT_EQ(input->cachedWheel, c.wheel);
    }

    PushButton(window, SDL_BUTTON_LEFT, true);
    PushButton(window, SDL_BUTTON_MIDDLE, true);
    // mouseReread is back at 0 here, yet the buttons change from read to read: only movement and
    // the wheel are held per frame.
    MouseState s;
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.right, 0);
    EXPECT_EQ(s.middle, 1);
    PushButton(window, SDL_BUTTON_LEFT, false);
    PushButton(window, SDL_BUTTON_MIDDLE, false);
    PushButton(window, SDL_BUTTON_RIGHT, true);
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.right, 1);
    EXPECT_EQ(s.middle, 0);
    EXPECT_TRUE(input->AnyMouseButton());
    PushButton(window, SDL_BUTTON_RIGHT, false);
    // AnyMouseButton sees the release without another ReadMouse.
    EXPECT_FALSE(input->AnyMouseButton());
}

TEST_F(InputTest, ALostMouseReadsAsNothingUntilTheFocusComesBack) {
    Open(true);
    PushButton(window, SDL_BUTTON_LEFT, true);
    PushFocus(window, false);
    MouseState s;
    // Non-zero values planted so the checks show that a failed read zeroes the record.
    s.left = s.dx = s.wheel = 5;
    EXPECT_FALSE(input->ReadMouse(s));
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.wheel, 0);
    EXPECT_FALSE(input->AnyMouseButton());

    PushFocus(window, true);
    input->mouseReread = 1;
    PushMotion(window, 3, 0);
    ASSERT_TRUE(input->ReadMouse(s));  // acquired again
    // The button held while the focus was away counts as released.
    EXPECT_EQ(s.left, 0);
}

// Showing the pointer switches the mouse to level 6, non-exclusive and still acquired, and moves
// the cursor to mouseX and mouseY in client pixels. Hiding it restores level 5, the exclusive
// mouse and the empty cursor image.
TEST_F(InputTest, PointerModesSetTheMouseLevelAndTheCursor) {
    PointerLock lock;
    Open(true);
    EXPECT_FALSE(host::CursorShown());  // an exclusive mouse hides the pointer
    input->mouseX = 30;
    input->mouseY = 40;
    input->SetPointerVisible(true);
    EXPECT_EQ(input->mouseCooperativeLevel, 6);
    EXPECT_FALSE(input->mouse->Exclusive());
    EXPECT_TRUE(input->mouse->Acquired());
    EXPECT_EQ(input->pointerVisible, 1);
    EXPECT_TRUE(host::CursorShown());
    // The pointer appears where the hidden one was.
    host::Point p;
    ASSERT_TRUE(host::GetCursorPos(p));
    const host::Point origin = WindowOrigin();
    EXPECT_EQ(p.x, origin.x + 30);
    EXPECT_EQ(p.y, origin.y + 40);

    input->SetPointerVisible(false);
    EXPECT_EQ(input->mouseCooperativeLevel, 5);
    EXPECT_TRUE(input->mouse->Exclusive());
    EXPECT_EQ(host::GetCursor(), host::CursorImage::None);
    EXPECT_FALSE(host::CursorShown());
}

// With the pointer visible, mouseX and mouseY are the cursor minus the client origin, and movement
// is the change between samples: 45 - 50 = -5 and 70 - 60 = 10.
TEST_F(InputTest, VisiblePointerFollowsTheCursorInClientPixels) {
    PointerLock lock;
    Open(true);
    input->SetPointerVisible(true);
    const host::Point origin = WindowOrigin();
    ASSERT_TRUE(host::SetCursorPos(origin.x + 50, origin.y + 60));
    input->mouseReread = 1;
    MouseState s;
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(input->mouseX, 50);
    EXPECT_EQ(input->mouseY, 60);
    ASSERT_TRUE(host::SetCursorPos(origin.x + 45, origin.y + 70));
    input->mouseReread = 1;
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.dx, -5);
    EXPECT_EQ(s.dy, 10);
    EXPECT_EQ(input->mouseX, 45);
    EXPECT_EQ(input->mouseY, 70);
}

// Without DirectInput, movement is the cursor's offset from (200, 200), and the cursor is put back
// there after each sample. Here 230 - 200 = 30 and 190 - 200 = -10, so mouseX becomes 10 + 30 = 40
// and mouseY becomes 10 - 10 = 0. The wheel reads 0.
TEST_F(InputTest, WithoutDirectInputTheHiddenCursorIsRecentredAtEverySample) {
    PointerLock lock;
    host::Faults().noDirectInput = true;
    Open(true);
    input->mouseX = 10;
    input->mouseY = 10;
    ASSERT_TRUE(host::SetCursorPos(230, 190));
    input->mouseReread = 1;
    MouseState s;
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.dx, 30);
    EXPECT_EQ(s.dy, -10);
    EXPECT_EQ(s.wheel, 0);
    EXPECT_EQ(input->mouseX, 40);
    EXPECT_EQ(input->mouseY, 0);
    host::Point p;
    ASSERT_TRUE(host::GetCursorPos(p));
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 200);
    // The same frame: the same movement, the cursor is not read again.
    ASSERT_TRUE(host::SetCursorPos(300, 300));
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.dx, 30);
    EXPECT_EQ(input->mouseX, 40);
    // The cursor goes back to the centre, so a later sample would see no movement.
    ASSERT_TRUE(host::SetCursorPos(200, 200));

    // Buttons come from the asynchronous key state.
    PushButton(window, SDL_BUTTON_RIGHT, true);
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.left, 0);
    EXPECT_NE(s.right, 0);
    PushButton(window, SDL_BUTTON_RIGHT, false);
    ASSERT_TRUE(input->ReadMouse(s));
    EXPECT_EQ(s.right, 0);
}

// Destroying the input object shows the arrow pointer again, at mouseX and mouseY in client
// pixels.
TEST_F(InputTest, ClosingPutsThePointerBack) {
    PointerLock lock;
    Open(true);
    input->mouseX = 12;
    input->mouseY = 34;
    const host::Point origin = WindowOrigin();
    input.reset();
    EXPECT_EQ(host::GetCursor(), host::CursorImage::Arrow);
    EXPECT_TRUE(host::CursorShown());
    host::Point p;
    ASSERT_TRUE(host::GetCursorPos(p));
    EXPECT_EQ(p.x, origin.x + 12);
    EXPECT_EQ(p.y, origin.y + 34);
}

// --- typed characters ------------------------------------------------------------

TEST(ScanCodeToChar, FixedAnswers) {
    struct Case {
        int code;
        int c;
    };
    // Return and keypad Enter give 10 and Backspace gives 8; the other codes listed give 0.
    for (const Case c : {Case{28, 10}, Case{156, 10}, Case{14, 8}, Case{29, 0}, Case{42, 0}, Case{54, 0},
                         Case{56, 0}, Case{58, 0}, Case{69, 0}, Case{221, 0}})
        EXPECT_EQ(InputSystem::ScanCodeToChar(c.code), c.c) << c.code;
}

// Each typed-key test runs twice: with DirectInput, and with it switched off so the Windows key
// state serves. The fault is set after the base SetUp has reset the switches, and before Open.
class TypedKeyTest : public InputTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        InputTest::SetUp();
        host::Faults().noDirectInput = GetParam();
        Open(true);
    }
};

// ReadTypedChar reports a key once per press. PollTypedKey also consumes a press, so a key it
// reported is not given again by ReadTypedChar while still held.
TEST_P(TypedKeyTest, AHeldKeyIsReportedOnce) {
    Type(SDL_SCANCODE_A, "a");
    EXPECT_EQ(input->ReadTypedChar(), 'a');
    EXPECT_EQ(input->ReadTypedChar(), 0);
    EXPECT_EQ(input->ReadTypedChar(), 0);
    Key(SDL_SCANCODE_A, false);
    EXPECT_EQ(input->ReadTypedChar(), 0);
    Type(SDL_SCANCODE_A, "a");
    EXPECT_TRUE(input->PollTypedKey());
    // Reported by one, not again by the other while held.
    EXPECT_EQ(input->ReadTypedChar(), 0);
    Key(SDL_SCANCODE_A, false);
}

TEST_P(TypedKeyTest, CharactersAsTheLayoutGivesThem) {
    struct Case {
        SDL_Scancode key;
        const char* text;  // nullptr: the key types no text
        Uint16 mod;
        int expected;  // as the unsigned byte
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, nullptr, KMOD_NONE, 10},
        {SDL_SCANCODE_KP_ENTER, nullptr, KMOD_NONE, 10},
        {SDL_SCANCODE_BACKSPACE, nullptr, KMOD_NONE, 8},
        {SDL_SCANCODE_7, "7", KMOD_NONE, '7'},
        {SDL_SCANCODE_1, "!", KMOD_LSHIFT, '!'},       // digits stay as the layout gives them
        {SDL_SCANCODE_APOSTROPHE, "\xc3\xa4", KMOD_NONE, 0xE4},  // a German umlaut
        {SDL_SCANCODE_E, "\xe2\x82\xac", KMOD_RALT, 0x80},      // the euro sign of the code page
        {SDL_SCANCODE_TAB, nullptr, KMOD_NONE, 0},     // control characters are not typed
        {SDL_SCANCODE_ESCAPE, nullptr, KMOD_NONE, 0},
        {SDL_SCANCODE_F1, nullptr, KMOD_NONE, 0},
        {SDL_SCANCODE_C, nullptr, KMOD_LCTRL, 0},
        {SDL_SCANCODE_S, nullptr, KMOD_NONE, 's'},     // no text event: the layout's character
    };
    // Each case presses the key with its modifiers and sends its text, if any. After the release
    // nothing is reported.
    for (const Case& c : cases) {
        Key(c.key, true, SDLK_UNKNOWN, c.mod);
        if (c.text) PushText(window, c.text);
        EXPECT_EQ(static_cast<std::uint8_t>(input->ReadTypedChar()), c.expected) << SDL_GetScancodeName(c.key);
        Key(c.key, false);
        EXPECT_EQ(input->ReadTypedChar(), 0);
    }
}

// Shift held gives upper case even when the layout's text was lower case.
TEST_P(TypedKeyTest, ShiftMakesLettersUpperCase) {
    Key(SDL_SCANCODE_LSHIFT, true);
    Type(SDL_SCANCODE_G, "g", KMOD_LSHIFT);  // a layout that gave lower case
    EXPECT_EQ(input->ReadTypedChar(), 'G');
    Key(SDL_SCANCODE_G, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_RSHIFT, true);
    Type(SDL_SCANCODE_H, "H", KMOD_RSHIFT);
    EXPECT_EQ(input->ReadTypedChar(), 'H');
}

TEST_P(TypedKeyTest, OfTwoKeysTheLowerCodeWins) {
    Type(SDL_SCANCODE_B, "b");  // code 48
    Type(SDL_SCANCODE_A, "a");  // code 30
    EXPECT_EQ(input->ReadTypedChar(), 'a');
    EXPECT_EQ(input->ReadTypedChar(), 0);  // b is not reported while a stays down
    Key(SDL_SCANCODE_A, false);
    EXPECT_EQ(input->ReadTypedChar(), 'b');
}

// The names give each run the suffix DirectInput or WindowsKeyState.
INSTANTIATE_TEST_SUITE_P(DirectInputAndWindows, TypedKeyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WindowsKeyState" : "DirectInput"; });

TEST(CodePage, TextCharactersToWindows1252) {
    struct Case {
        std::uint32_t cp;
        int byte;
    };
    // Code points the code page shares keep their value, such as 'A', 0xE4 and 0xFF. A few above
    // 0xFF map into 0x80..0x9F. Code points it lacks, 0x81 among them, give 0.
    for (const Case c : {Case{'A', 65}, Case{0xE4, 0xE4}, Case{0xFF, 0xFF}, Case{0x20AC, 0x80}, Case{0x2122, 0x99},
                         Case{0x0178, 0x9F}, Case{0x81, 0}, Case{0x4E2D, 0}, Case{0x1F600, 0}})
        EXPECT_EQ(host::CodePointToWindows1252(c.cp), c.byte) << std::hex << c.cp;
}

}  // namespace
}  // namespace corvane

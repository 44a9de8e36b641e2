// The handheld input object on the simulated console: button words, the key map,
// touch samples with calibration, typed characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/input/input_system.h"

namespace corvane {
namespace {

namespace Bits = GpioButtonBits;

// Each test starts from a reset simulator with no window and the scripted clock, so time moves
// only through AdvanceClock; TearDown resets again so that buttons and queued touch samples do not
// carry into the next test.
class HandheldInputTest : public testing::Test {
protected:
    void SetUp() override {
        console::Reset();
        console::Config().window = false;
        console::Config().scriptedClock = true;
    }
    void TearDown() override { console::Reset(); }

    // The poll comes between setting the word and reading the record, so the record reflects the
    // word just set and not one from an earlier poll.
    JoystickRecord Joystick(InputSystem& in, std::uint32_t word) {
        console::SetButtons(word);
        in.PollKeyboard();
        JoystickRecord j;
        in.ReadJoystick(j);
        return j;
    }
    // The calibrated position, computed from the rules in 64 bits.
    static std::int64_t Calibrated(std::int64_t a, std::int64_t raw, std::int64_t c) { return (a * raw + c) >> 16; }
};

TEST_F(HandheldInputTest, StickDirectionsAndTheDiagonalCleanUp) {
    InputSystem in;
    in.Open();
    struct Case { std::uint32_t word; int x, y; };
    // The rows show that a diagonal bit alone gives both axes, a diagonal together with one of its
    // cardinal neighbours gives only that cardinal, all three together give the diagonal again,
    // and opposite cardinals cancel to 0.
    const Case cases[] = {
        {0, 0, 0},
        {Bits::UpLeft, -1, -1},
        {Bits::Up | Bits::UpLeft, 0, -1},
        {Bits::Up | Bits::UpLeft | Bits::Left, -1, -1},
        {Bits::Right | Bits::DownRight, 1, 0},
        {Bits::Down, 0, 1},
        {Bits::Up | Bits::Left, -1, -1},        // a cardinal pair keeps the diagonal
        {Bits::Left | Bits::Right, 0, 0},
    };
    // One InputSystem serves every row, so each row also shows that nothing from the previous word
    // lingers.
    for (const Case& c : cases) {
        const JoystickRecord j = Joystick(in, c.word);
        EXPECT_EQ(j.lX, c.x) << c.word;
        EXPECT_EQ(j.lY, c.y) << c.word;
        EXPECT_EQ(j.pov[0], kPovCentred);
    }
}

TEST_F(HandheldInputTest, ButtonsAxesAndTheKeyMap) {
    InputSystem in;
    in.Open();
    const JoystickRecord j = Joystick(in, Bits::A | Bits::Start | Bits::R | Bits::VolumeDown);
    // With A, Start, R and VolumeDown held, button slots 0, 5, 7 and 10 are set and every other
    // slot is clear.
    const std::uint8_t expected[11] = {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    for (int b = 0; b < 11; ++b) EXPECT_EQ(j.buttons[b], expected[b]) << b;
    EXPECT_EQ(j.lRx, 1);
    EXPECT_EQ(j.lRz, 1);

    struct Case { std::uint32_t word; std::int32_t code; bool down; };
    // TestKey answers code 1 only while both volume buttons are held and not for either one alone;
    // UpLeft answers both 200 and 203; A answers 30 and also 300, because only the low byte of the
    // code counts; Start held with A and B still does not answer code 2.
    const Case cases[] = {
        {Bits::VolumeUp | Bits::VolumeDown, 1, true}, {Bits::VolumeUp, 1, false}, {Bits::VolumeDown, 1, false},
        {Bits::Start, 28, true}, {0, 28, false}, {Bits::A, 300, true},  // 300 & 255 = 44 (Z)
        {Bits::A, 30, true}, {Bits::B, 45, true}, {Bits::X, 29, true}, {Bits::Y, 58, true},
        {Bits::Select, 15, true}, {Bits::L, 42, true}, {Bits::R, 54, true}, {Bits::StickPush, 57, true},
        {Bits::UpLeft, 200, true}, {Bits::UpLeft, 203, true}, {Bits::DownRight, 205, true},
        {Bits::Down, 208, true}, {Bits::VolumeUp, 201, true}, {Bits::VolumeDown, 209, true},
        {Bits::Start | Bits::A | Bits::B, 2, false},
    };
    // No PollKeyboard comes between SetButtons and TestKey, so these rows rely on TestKey seeing
    // the word that was just set.
    for (const Case& c : cases) {
        console::SetButtons(c.word);
        EXPECT_EQ(in.TestKey(c.code), c.down) << c.word << " key " << c.code;
    }
}

TEST_F(HandheldInputTest, TouchSamplesAreCalibratedAndAveraged) {
    InputSystem in;
    in.Open();
    // The clock moves on a full second first, so the first ReadMouse falls outside the 32 ms
    // window that the next step checks.
    console::AdvanceClock(1'000'000);
    // A nonzero first value counts as pressed. Traced for x: 6203·2000 − 1501397 = 10904603, and
    // shifted right by 16 that gives 166. For y: −8400000 + 16132680 = 7732680, which gives 117.
    console::SetTouch(500, 2000, 2000);
    MouseState m;
    ASSERT_EQ(in.ReadMouse(m), 1);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(in.mouseX, Calibrated(6203, 2000, -1501397));  // 166
    EXPECT_EQ(in.mouseY, Calibrated(-4200, 2000, 16132680));  // 117
    // On this first accepted read, dx and dy equal the new position.
    EXPECT_EQ(m.dx, 166);
    EXPECT_EQ(m.dy, 117);

    // Within 32 ms the touch screen is not read again.
    console::AdvanceClock(10'000);
    // The raw x changes to 2100, but the 10 ms step stays inside the window, so the cached
    // position and dx are reported again.
    console::SetTouch(500, 2100, 2000);
    MouseState again;
    ASSERT_EQ(in.ReadMouse(again), 1);
    EXPECT_EQ(again.dx, m.dx);
    EXPECT_EQ(in.mouseX, 166);

    // Six pressed samples are averaged; unpressed ones count as reads only.
    console::AdvanceClock(40'000);
    // Clearing the live touch leaves only the queued samples to be read. The unpressed sample
    // queued after the third one does not enter the average.
    console::SetTouch(0, 0, 0);
    const int raws[6] = {1900, 2000, 2100, 2200, 1800, 2000};
    std::int64_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        console::QueueTouchSample(500, static_cast<std::uint16_t>(raws[i]), 2000);
        if (i == 2) console::QueueTouchSample(0, 0, 0);
        sum += Calibrated(6203, raws[i], -1501397);
    }
    ASSERT_EQ(in.ReadMouse(m), 1);
    // The calibrated values are 156, 166, 175, 185, 147 and 166, and their sum is 995. Then
    // 995·65536/6 = 10868053, which shifted right by 16 gives 165.
    EXPECT_EQ(in.mouseX, (sum * 65536 / 6) >> 16);

    // Released: the button goes up, the position stays.
    console::AdvanceClock(40'000);
    // Another 40 ms with nothing queued and no touch reads as released.
    ASSERT_EQ(in.ReadMouse(m), 1);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(in.mouseX, (sum * 65536 / 6) >> 16);
}

TEST_F(HandheldInputTest, PositionsOffTheScreenAreRejected) {
    InputSystem in;
    in.Open();
    console::AdvanceClock(1'000'000);
    // The y value alone would calibrate to 117, but mouseY also stays at 100, so the whole sample
    // is rejected and not only its x.
    console::SetTouch(500, 100, 2000);  // (6203 * 100 - 1501397) >> 16 < 0
    MouseState m;
    ASSERT_EQ(in.ReadMouse(m), 1);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(in.mouseX, 100);
    EXPECT_EQ(in.mouseY, 100);
}

TEST_F(HandheldInputTest, CalibrationFileAndMissingDevices) {
    // The test reads back a, e, f and s. With a and e at 65536 and offsets of 0, the raw values
    // come back unchanged: (65536·50 + 0) >> 16 = 50. A first value of only 1 still counts as
    // pressed.
    console::Config().pointercal = "65536  0 0 0 65536 0 65536 99 99";  // extra numbers ignored
    InputSystem in;
    in.Open();
    EXPECT_EQ(in.calibration.a, 65536);
    EXPECT_EQ(in.calibration.e, 65536);
    EXPECT_EQ(in.calibration.f, 0);
    EXPECT_EQ(in.calibration.s, 65536);
    console::AdvanceClock(1'000'000);
    console::SetTouch(1, 50, 60);
    MouseState m;
    ASSERT_EQ(in.ReadMouse(m), 1);
    EXPECT_EQ(in.mouseX, 50);
    EXPECT_EQ(in.mouseY, 60);

    console::Reset();
    // Only a and the next field are given. Every later field, c among them, keeps the default
    // value used by the earlier tests.
    console::Config().pointercal = "7000 1";  // short file: the rest keep the defaults
    InputSystem shortCal;
    shortCal.Open();
    EXPECT_EQ(shortCal.calibration.a, 7000);
    EXPECT_EQ(shortCal.calibration.c, -1501397);

    console::Reset();
    console::Config().touchScreen = false;
    console::Config().gpioPresent = false;
    InputSystem none;
    none.Open();
    // The MouseState m still holds the pressed read from above, so left reading 0 shows that a
    // failed read clears it.
    EXPECT_EQ(none.ReadMouse(m), 0);
    EXPECT_EQ(m.left, 0);
    console::SetButtons(Bits::Start);
    // Without the GPIO device, TestKey answers false even while Start is held.
    EXPECT_FALSE(none.TestKey(28));
}

TEST_F(HandheldInputTest, TheTouchTickSurvivesAWrapOfTheTickCounter) {
    InputSystem in;
    in.Open();
    MouseState m;
    // Ticks run on; after 2^32 ms they wrap, and reads must go on every 32 ms.
    for (int i = 0; i < 3; ++i) {
        // Each step is half of the 32-bit millisecond range, which is 2147483647.5 ms. The third
        // step carries the tick count past 2^32, and that read must still take a fresh sample.
        console::AdvanceClock(std::int64_t{4294967295} * 1000 / 2);
        console::SetTouch(500, static_cast<std::uint16_t>(2000 + 100 * i), 2000);
        ASSERT_EQ(in.ReadMouse(m), 1);
        EXPECT_EQ(in.mouseX, Calibrated(6203, 2000 + 100 * i, -1501397)) << i;
    }
}

TEST_F(HandheldInputTest, TypedCharactersAnswerOncePerPress) {
    InputSystem in;
    in.Open();
    // A press types its character once; holding it types 0 until the button is released and
    // pressed again. Changing straight from Start to B counts as a new press.
    console::SetButtons(Bits::Start);
    EXPECT_EQ(in.ReadTypedChar(), 10);
    EXPECT_EQ(in.ReadTypedChar(), 0);
    console::SetButtons(0);
    EXPECT_EQ(in.ReadTypedChar(), 0);
    console::SetButtons(Bits::Start);
    EXPECT_EQ(in.ReadTypedChar(), 10);
    console::SetButtons(Bits::B);
    EXPECT_EQ(in.ReadTypedChar(), ' ');
    console::SetButtons(Bits::A);
    EXPECT_EQ(in.ReadTypedChar(), 44);
    console::SetButtons(Bits::X);  // X types nothing
    EXPECT_EQ(in.ReadTypedChar(), 0);
    EXPECT_EQ(InputSystem::ScanCodeToChar(14), 8);
    EXPECT_EQ(InputSystem::ScanCodeToChar(3), 0);
    char name[kJoystickNameSize];
    // Only joystick index 0 has a name; index 1 gives an empty string.
    in.GetJoystickName(name, 0);
    EXPECT_STREQ(name, "GP2X");
    in.GetJoystickName(name, 1);
    EXPECT_STREQ(name, "");
}

}  // namespace
}  // namespace corvane

// The input object's joysticks on SDL2's virtual joysticks: the devices found at
// Open and the ones left out, reading a joystick through DirectInput or the
// multimedia fallback, names, and the constant-force effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_joystick.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/platform/desktop/virtual_joysticks.h"

namespace corvane {
namespace {

using namespace testing_support;

// Fixture for joystick tests. Each test starts with the host fault switches reset and the
// force-effect log empty, and with no real joystick attached. A small caption window serves as the
// cooperative window handed to Open. Devices are found only at Open, so a test attaches its
// virtual pads first and then calls Open.
class InputJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the fault switches here keeps a noDirectInput set by an earlier test from
        // carrying over.
        host::Faults() = host::HostFaults{};
        host::ForceEffectLog().clear();
        // A real device would change the counts and names every test checks, so the run stops when
        // one is present.
        ASSERT_TRUE(pads.OnlyVirtual()) << "a real joystick is attached";
        ASSERT_TRUE(host::RegisterWindowClass("InputJoystickTest", nullptr));
        window = host::CreateWindow("InputJoystickTest", "joysticks", host::WindowStyle::Caption, 0, 0, 64, 64, 0);
        ASSERT_NE(window, host::kNoWindow);
    }
    void TearDown() override {
        // The input object goes first, so its devices are released before the window they were
        // bound to is destroyed.
        input.reset();
        host::DestroyWindow(window);
        host::Faults() = host::HostFaults{};
    }
    void Open() {
        input = std::make_unique<InputSystem>();
        // The second argument is the exclusive-mouse flag, the same one the input-system tests
        // pass to their Open.
        input->Open(window, true);
    }
    // The record is prefilled with values a read never produces, so any field ReadJoystick leaves
    // unwritten shows up in the checks. expectedAnswer is the return value the caller expects for
    // that number. The int8_t cast is exact for every number these tests use, from -128 to 127.
    host::JoystickState Read(int joystick, bool expectedAnswer = true) {
        host::JoystickState s;
        // Whatever the caller's record held before must not show through.
        s.lX = s.lY = s.lZ = 12345;
        for (auto& pov : s.pov) pov = 4500;
        for (auto& b : s.buttons) b = 0x5A;
        EXPECT_EQ(input->ReadJoystick(s, static_cast<std::int8_t>(joystick)), expectedAnswer) << joystick;
        return s;
    }
    // The buffer is prefilled with 'x' and no terminator, so an empty result proves
    // GetJoystickName wrote the terminator itself.
    std::string Name(int joystick) {
        char text[kJoystickNameSize];
        std::memset(text, 'x', sizeof text);
        input->GetJoystickName(text, joystick);
        return text;
    }
    // Neutral means every axis 0, every hat centred and every button 0. This replaces each value
    // Read planted in the record.
    static void ExpectNeutral(const host::JoystickState& s) {
        EXPECT_EQ(s.lX, 0);
        EXPECT_EQ(s.lY, 0);
        EXPECT_EQ(s.lZ, 0);
        // Read does not prefill the rotation axes or sliders, but they must still be zero; OR-ing
        // them makes this one check.
        EXPECT_EQ(s.lRx | s.lRy | s.lRz | s.sliders[0] | s.sliders[1], 0);
        for (std::uint32_t pov : s.pov) EXPECT_EQ(pov, host::kPovCentred);
        for (std::uint8_t b : s.buttons) EXPECT_EQ(b, 0);
    }

    // Members are destroyed in reverse order, so input goes before window and pads even if
    // TearDown did not reset it.
    VirtualJoysticks pads;
    host::WindowHandle window = host::kNoWindow;
    std::unique_ptr<InputSystem> input;
};

// --- the devices found at Open ---------------------------------------------------

TEST_F(InputJoystickTest, OpenKeepsEachJoystickWithItsInstanceAndProductName) {
    // Attach takes the name, then the axis, button and hat counts, as the later tests use them; a
    // fifth argument of true adds a rumble motor.
    pads.Attach("Pad A", 2, 4, 1);
    // A 300-character name, longer than one half of the name buffer can hold.
    pads.Attach(std::string(300, 'w'), 6, 12, 0);
    Open();
    ASSERT_EQ(input->GetJoystickCount(), 2);
    // The name is two halves joined by ", ", the instance name and the product name; a virtual pad
    // gives the same text for both.
    EXPECT_EQ(Name(0), "Pad A, Pad A");
    // Each half keeps at most 259 characters.
    EXPECT_EQ(Name(1), std::string(259, 'w') + ", " + std::string(259, 'w'));
    for (int i = 0; i < 2; ++i) {
        // Each device kept is acquired exclusively, in the foreground, and bound to the window
        // passed to Open.
        ASSERT_NE(input->joysticks[i], nullptr);
        EXPECT_TRUE(input->joysticks[i]->Acquired());
        EXPECT_TRUE(input->joysticks[i]->Exclusive());
        EXPECT_TRUE(input->joysticks[i]->Foreground());
        EXPECT_EQ(input->joysticks[i]->CooperativeWindow(), window);
    }
    // The first slot past the kept devices stays null.
    EXPECT_EQ(input->joysticks[2], nullptr);
}

TEST_F(InputJoystickTest, DevicesWithoutAnXAndAYAxisAreLeftOutAndClosed) {
    // Buttons only: no axis at all.
    VirtualJoystick& buttonsOnly = pads.Attach("Buttons", 0, 8, 0);
    // A single axis: X without Y.
    VirtualJoystick& oneAxis = pads.Attach("Pedal", 1, 0, 0);
    pads.Attach("Stick", 2, 2, 0);
    Open();
    ASSERT_EQ(input->GetJoystickCount(), 1);
    EXPECT_EQ(Name(0), "Stick, Stick");  // the slot the others did not keep
    // OpenAnywhere being false shows the devices that were left out were closed, not just skipped.
    EXPECT_FALSE(buttonsOnly.OpenAnywhere());
    EXPECT_FALSE(oneAxis.OpenAnywhere());
}

TEST_F(InputJoystickTest, AtMostTenJoysticksAreKeptAndTheRestClosed) {
    // Twelve pads, two more than kMaxJoysticks, which the loop below takes to be 10.
    VirtualJoystick* all[12];
    for (int i = 0; i < 12; ++i) all[i] = &pads.Attach("Pad " + std::to_string(i), 2, 1, 0);
    Open();
    ASSERT_EQ(input->GetJoystickCount(), kMaxJoysticks);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Name(i), "Pad " + std::to_string(i) + ", Pad " + std::to_string(i));
        // The kept devices are the first ten, in the order they were attached, and they stay open.
        EXPECT_TRUE(all[i]->OpenAnywhere()) << i;
    }
    EXPECT_FALSE(all[10]->OpenAnywhere());
    EXPECT_FALSE(all[11]->OpenAnywhere());

    // The destructor releases every device it kept.
    input.reset();
    for (VirtualJoystick* pad : all) EXPECT_FALSE(pad->OpenAnywhere());
}

TEST_F(InputJoystickTest, NamesOutsideTheCountAreEmpty) {
    pads.Attach("Pad", 2, 2, 0);
    Open();
    EXPECT_EQ(Name(0), "Pad, Pad");
    // GetJoystickName takes a plain int: any number at or past the count, and any negative one
    // down to the lowest int32, writes an empty name.
    for (int n : {1, 9, 10, -1, std::numeric_limits<std::int32_t>::min()}) EXPECT_EQ(Name(n), "") << n;
}

// --- reading -------------------------------------------------------------------------

TEST_F(InputJoystickTest, AJoystickReadsItsAxesHatAndButtons) {
    // Six axes, 32 buttons and one hat.
    VirtualJoystick& pad = pads.Attach("Pad", 6, 32, 1);
    Open();
    pad.Axis(0, 32767);
    pad.Axis(1, -32768);
    pad.Axis(5, 16384);
    pad.Hat(0, SDL_HAT_DOWN);
    pad.Button(2, true);
    const host::JoystickState s = Read(0);
    // SDL's top value 32767 reads as 32768, while the bottom value -32768 is unchanged. Axis 5
    // lands in lRz and the untouched axis 2 in lZ, following the order X, Y, Z, Rx, Ry, Rz.
    EXPECT_EQ(s.lX, 32768);
    EXPECT_EQ(s.lY, -32768);
    EXPECT_EQ(s.lZ, 0);
    EXPECT_EQ(s.lRz, 16384);
    // Down reads 18000 and, further below, right reads 9000: hundredths of a degree clockwise from
    // up. The pad's only hat is pov[0], so pov[1] reads centred.
    EXPECT_EQ(s.pov[0], 18000u);
    EXPECT_EQ(s.pov[1], host::kPovCentred);
    // A pressed button reads 0x80, its high bit.
    EXPECT_EQ(s.buttons[2], 0x80);
    EXPECT_EQ(s.buttons[3], 0);
}

TEST_F(InputJoystickTest, NumbersWithoutAJoystickGiveTheNeutralStateAndFalse) {
    pads.Attach("Pad", 2, 2, 0);
    Open();
    // With one pad attached, each of these numbers has no device: the record comes back neutral
    // and the answer is false.
    for (int n : {2, 9, 10, 127, -1, -128}) ExpectNeutral(Read(n, false));
}

TEST_F(InputJoystickTest, AJoystickThatCannotBeReadGivesTheNeutralState) {
    VirtualJoystick& pad = pads.Attach("Pad", 2, 2, 0);
    Open();
    pad.Axis(0, 32767);
    pad.Button(0, true);
    // Before the focus loss the read works, so the neutral state below comes from the lost focus
    // and not from the setup.
    EXPECT_EQ(Read(0).lX, 32768);

    // Without the focus the exclusive device cannot be had: nothing stale is reported.
    PushFocus(window, false);
    ExpectNeutral(Read(0));
    // With it back, the read acquires the device again.
    PushFocus(window, true);
    // The same slot answers again without reopening, because ReadJoystick acquires the device
    // before reading.
    EXPECT_EQ(Read(0).lX, 32768);

    // Gone for good: neutral, and the slot still answers.
    pad.Detach();
    ExpectNeutral(Read(0));
}

// Replaces the window field only: the device is still bound to the old window until the next read
// binds it to input->window.
TEST_F(InputJoystickTest, AfterTheWindowIsReplacedTheReadTakesTheNewWindow) {
    VirtualJoystick& pad = pads.Attach("Pad", 2, 2, 0);
    Open();
    pad.Button(1, true);
    ASSERT_EQ(Read(0).buttons[1], 0x80);
    // As after a full-screen switch: a new window, the old one destroyed.
    const host::WindowHandle next =
        host::CreateWindow("InputJoystickTest", "next", host::WindowStyle::Caption, 0, 0, 64, 64, 0);
    ASSERT_NE(next, host::kNoWindow);
    // Only the field changes; nothing tells the device, so the read below must notice and rebind.
    input->window = next;
    host::DestroyWindow(window);
    // The fixture now holds the live window, so TearDown destroys that one and not the handle
    // destroyed just above.
    window = next;
    EXPECT_EQ(Read(0).buttons[1], 0x80);
    EXPECT_EQ(input->joysticks[0]->CooperativeWindow(), next);
}

// DirectInput is present but found no device, so the count is 0. Joysticks 0 and 1 still answer
// true through the multimedia calls and read neutral; joystick 2 answers false.
TEST_F(InputJoystickTest, WithDirectInputButNoDeviceJoysticksZeroAndOneAreMultimediaJoysticks) {
    Open();
    EXPECT_EQ(input->GetJoystickCount(), 0);
    ExpectNeutral(Read(0));
    ExpectNeutral(Read(1));
    ExpectNeutral(Read(2, false));
}

TEST_F(InputJoystickTest, ADeviceDirectInputLeftOutIsReadThroughTheMultimediaCalls) {
    // One axis means DirectInput leaves the pedal out for lacking Y, yet the multimedia read still
    // reaches it as joystick 0.
    VirtualJoystick& pedal = pads.Attach("Pedal", 1, 10, 0);
    Open();
    ASSERT_EQ(input->GetJoystickCount(), 0);
    pedal.Axis(0, 32767);
    pedal.Button(1, true);
    const host::JoystickState s = Read(0);
    EXPECT_EQ(s.lX, 32768);
    EXPECT_EQ(s.lY, 0) << "an axis it lacks rests at 0";
    // The multimedia read stores button b as 1 << b, so button 1 reads 2 instead of 0x80.
    EXPECT_EQ(s.buttons[1], 2);
}

// The base SetUp resets the fault switches, so noDirectInput must be set after it and before the
// test's Open.
class NoDirectInputJoystickTest : public InputJoystickTest {
protected:
    void SetUp() override {
        InputJoystickTest::SetUp();
        host::Faults().noDirectInput = true;
    }
};

TEST_F(NoDirectInputJoystickTest, TheMultimediaJoysticksAreCountedAndNamedByProduct) {
    pads.Attach("Stick", 2, 2, 0);
    pads.Attach("A product name longer than thirty-one characters", 2, 2, 0);
    pads.Attach("Pedal", 1, 0, 0);
    Open();
    EXPECT_EQ(input->directInput, nullptr);
    // All three are counted, the one-axis pedal too: the multimedia count applies no X-and-Y rule.
    ASSERT_EQ(input->GetJoystickCount(), 3);
    EXPECT_EQ(Name(0), "Stick");
    // Names are cut to 31 characters.
    EXPECT_EQ(Name(1), "A product name longer than thir");
    EXPECT_EQ(Name(2), "Pedal");
    // Without DirectInput no device object is made for any slot.
    for (const auto& j : input->joysticks) EXPECT_EQ(j, nullptr);
    // Only joysticks 0 and 1 are read.
    ExpectNeutral(Read(2, false));
}

TEST_F(NoDirectInputJoystickTest, AtMostTenMultimediaJoysticksAreCounted) {
    for (int i = 0; i < 12; ++i) pads.Attach("Stick", 2, 2, 0);
    Open();
    // Twelve attached, at most kMaxJoysticks counted.
    EXPECT_EQ(input->GetJoystickCount(), kMaxJoysticks);
}

TEST_F(NoDirectInputJoystickTest, MultimediaAxesAreCentredOnZeroAndButtonsKeepTheirBits) {
    VirtualJoystick& stick = pads.Attach("Stick", 3, 10, 1);
    Open();
    struct Case {
        Sint16 raw;
        std::int32_t axis;
    };
    // The centre stays 0, the top value 32767 becomes 32768 and the bottom value -32768 becomes
    // -32767. This holds for X, Y and Z alike.
    const Case cases[] = {{0, 0}, {32767, 32768}, {-32768, -32767}};
    for (const Case& c : cases) {
        stick.Axis(0, c.raw);
        stick.Axis(1, c.raw);
        stick.Axis(2, c.raw);
        const host::JoystickState s = Read(0);
        EXPECT_EQ(s.lX, c.axis) << c.raw;
        EXPECT_EQ(s.lY, c.axis) << c.raw;
        EXPECT_EQ(s.lZ, c.axis) << c.raw;
    }
    for (int b = 0; b < 10; ++b) stick.Button(b, true);
    stick.Hat(0, SDL_HAT_RIGHT);
    const host::JoystickState s = Read(0);
    // Button b reads 1 << b, for the first eight buttons only.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(s.buttons[b], 1 << b) << b;
    EXPECT_EQ(s.buttons[8], 0) << "the multimedia read shows eight buttons";
    // Right reads 9000, as in the DirectInput read.
    EXPECT_EQ(s.pov[0], 9000u);
    stick.Hat(0, SDL_HAT_CENTERED);
    // A centred multimedia hat reads host::kJoyPovCentred.
    EXPECT_EQ(Read(0).pov[0], host::kJoyPovCentred);
    // Joystick 1 is not there: the neutral state, and still the answer true.
    ExpectNeutral(Read(1));
}

// --- force feedback ------------------------------------------------------------------

TEST_F(InputJoystickTest, TheForceEffectIsAConstantForceOfTheSquaredLength) {
    // The fifth argument gives this pad a rumble motor.
    VirtualJoystick& pad = pads.Attach("Rumble", 2, 2, 0, true);
    Open();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float durationMs, x, y;
        std::uint32_t durationUs;
        std::int32_t magnitude, directionX, directionY;
    };
    // Each input is clamped to [-1, 1], and NaN counts as 0. The magnitude is 5000 * (x² + y²):
    // (1,0) gives 5000, (2,2) clamps to (1,1) and gives 10000, (-3,0.5) clamps to (-1,0.5) and
    // gives 6250. Each direction is the clamped value times 32767, truncated, so 0.5 gives 16383.
    // Milliseconds become microseconds (1.5 gives 1500); a negative or NaN duration gives 0, and
    // 1e30 gives kInfiniteDuration.
    const Case cases[] = {
        {250, 1, 0, 250000, 5000, 32767, 0},
        {250, 0, -1, 250000, 5000, 0, -32767},
        {100, 2, 2, 100000, 10000, 32767, 32767},          // both clamped to 1
        {100, -3, 0.5f, 100000, 6250, -32767, 16383},
        {100, 0.5f, 0.5f, 100000, 2500, 16383, 16383},
        {1.5f, 0, 0, 1500, 0, 0, 0},
        {-20, 1, 0, 0, 5000, 32767, 0},                    // no negative durations
        {nan, 1, 0, 0, 5000, 32767, 0},
        {1e30f, 1, 0, host::kInfiniteDuration, 5000, 32767, 0},
        {100, nan, 1, 100000, 5000, 0, 32767},             // no number: no force on that axis
    };
    for (const Case& c : cases) {
        host::ForceEffectLog().clear();
        // The arguments are joystick number, iterations, duration in milliseconds, then x and y.
        input->PlayForceEffect(0, 1, c.durationMs, c.x, c.y);
        ASSERT_EQ(host::ForceEffectLog().size(), 1u) << c.x << " " << c.y;
        const host::ForceEffectRecord& r = host::ForceEffectLog()[0];
        const host::ConstantForceDescription& e = r.description;
        EXPECT_EQ(e.duration, c.durationUs) << c.durationMs;
        EXPECT_EQ(e.magnitude, c.magnitude) << c.x << " " << c.y;
        EXPECT_EQ(e.direction[0], c.directionX) << c.x;
        EXPECT_EQ(e.direction[1], c.directionY) << c.y;
        EXPECT_EQ(r.iterations, 1u);
        // These fields are the same for every effect: the structure size, Cartesian directions
        // with object offsets, full gain, no sample period, no trigger button, the X and Y axes,
        // and no envelope.
        EXPECT_EQ(e.size, 52u);
        EXPECT_EQ(e.flags, host::kEffectCartesian | host::kEffectObjectOffsets);
        EXPECT_EQ(e.gain, 10000u);
        EXPECT_EQ(e.samplePeriod, 0u);
        EXPECT_EQ(e.triggerButton, 0xFFFFFFFFu);
        EXPECT_EQ(e.axisCount, 2u);
        EXPECT_EQ(e.axes[0], host::kOffsetX);
        EXPECT_EQ(e.axes[1], host::kOffsetY);
        EXPECT_FALSE(e.envelope);
        // The virtual motor sees the magnitude scaled from 0..10000 to 0..65535 with integer
        // division, so 5000 gives 32767.
        EXPECT_EQ(pad.lowRumble, c.magnitude * 65535 / 10000);
    }
}

TEST_F(InputJoystickTest, EachDeviceKeepsOneEffectAndANewOneReplacesIt) {
    VirtualJoystick& a = pads.Attach("Rumble A", 2, 2, 0, true);
    pads.Attach("Rumble B", 2, 2, 0, true);
    Open();
    // Five effects on device 0 and one on device 1. The log records all six, but each device holds
    // only its latest effect.
    for (int i = 0; i < 5; ++i) input->PlayForceEffect(0, 1, 100, 1, 0);
    input->PlayForceEffect(1, 1, 100, 0, 1);
    EXPECT_EQ(input->joysticks[0]->EffectCount(), 1u);
    EXPECT_EQ(input->joysticks[1]->EffectCount(), 1u);
    EXPECT_EQ(host::ForceEffectLog().size(), 6u);
    EXPECT_EQ(host::ForceEffectLog().back().productName, "Rumble B");
    // The last one still plays; releasing the input object stops it.
    EXPECT_EQ(a.lowRumble, 32767);
    input.reset();
    // Destroying the input object stops the effect still playing.
    EXPECT_EQ(a.lowRumble, 0);
}

TEST_F(InputJoystickTest, NoEffectWithoutAForceFeedbackDevice) {
    VirtualJoystick& plain = pads.Attach("Plain", 2, 2, 0);
    VirtualJoystick& rumble = pads.Attach("Rumble", 2, 2, 0, true);
    Open();
    input->PlayForceEffect(0, 1, 100, 1, 1);                    // no motor
    for (int n : {2, 9, 10, -1}) input->PlayForceEffect(n, 1, 100, 1, 1);  // no device
    EXPECT_TRUE(host::ForceEffectLog().empty());
    EXPECT_EQ(plain.rumbleCalls, 0);
    EXPECT_EQ(rumble.rumbleCalls, 0);
    // No effect object is created for a device without a motor.
    EXPECT_EQ(input->forceEffects[0], nullptr);
}

TEST_F(InputJoystickTest, TheEffectAcquiresTheDeviceFirst) {
    pads.Attach("Rumble", 2, 2, 0, true);
    Open();
    // Unacquired by hand, so PlayForceEffect must acquire the device before it can start the
    // effect.
    input->joysticks[0]->Unacquire();
    input->PlayForceEffect(0, 3, 100, 1, 0);
    ASSERT_EQ(host::ForceEffectLog().size(), 1u);
    // The iteration count reaches the device unchanged.
    EXPECT_EQ(host::ForceEffectLog()[0].iterations, 3u);
    EXPECT_TRUE(input->joysticks[0]->Acquired());
}

}  // namespace
}  // namespace corvane

// The host layer's joysticks on SDL2's virtual joysticks: enumeration, ranges,
// hats as POV values, buttons, acquisition and focus, force effects, and the
// multimedia calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_joystick.h"
#include "platform/desktop/host/host_window.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/platform/desktop/virtual_joysticks.h"

namespace corvane {
namespace {

using namespace testing_support;

// Each test starts with default fault settings, an empty force effect log, no real joysticks, a 64
// x 64 window with its own class and a fresh DirectInput object; afterwards the window is
// destroyed and the faults are reset again.
class HostJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the faults and the effect log here stops anything an earlier test set or
        // recorded from reaching this one, and the log tests count entries from zero.
        host::Faults() = host::HostFaults{};
        host::ForceEffectLog().clear();
        // With only virtual pads present, enumeration counts and multimedia index 0 refer to
        // exactly the pads each test attaches.
        ASSERT_TRUE(pads.OnlyVirtual()) << "a real joystick is attached";
        ASSERT_TRUE(host::RegisterWindowClass("JoystickTest", nullptr));
        // The window is the cooperative-level target, so the focus events pushed for it decide
        // whether a foreground device keeps its acquisition.
        window = host::CreateWindow("JoystickTest", "joysticks", host::WindowStyle::Caption, 0, 0, 64, 64, 0);
        ASSERT_NE(window, host::kNoWindow);
        directInput = host::DirectInput::Create();
        ASSERT_NE(directInput, nullptr);
    }
    void TearDown() override {
        host::DestroyWindow(window);
        host::Faults() = host::HostFaults{};
    }

    std::vector<host::JoystickInstance> Enumerate() {
        std::vector<host::JoystickInstance> found;
        // The callback returns true to go on, so every attached instance is pushed in the order
        // enumeration reports it; the lambda captures nothing, so it reaches the vector through
        // the context pointer.
        EXPECT_TRUE(host::EnumJoysticks(
            *directInput,
            [](const host::JoystickInstance& i, void* out) {
                static_cast<std::vector<host::JoystickInstance>*>(out)->push_back(i);
                return true;
            },
            &found));
        return found;
    }
    // A device set up as the input object sets joysticks up: ranged ±32768, exclusive
    // in the foreground of the test's window, acquired.
    std::unique_ptr<host::JoystickDevice> Open(const VirtualJoystick& pad) {
        host::JoystickInstance instance;
        instance.instanceId = pad.instanceId;
        instance.productName = pad.name;
        auto d = host::CreateJoystickDevice(*directInput, instance);
        if (!d) return d;
        // The data format and cooperative level go in before Acquire, because an acquired device
        // refuses SetRange and SetDataFormat.
        EXPECT_TRUE(d->SetDataFormat());
        EXPECT_TRUE(d->SetCooperativeLevel(window, host::kCoopExclusive | host::kCoopForeground));
        // Offsets 0, 4, ..., 20 are the six axis fields X, Y, Z, Rx, Ry and Rz of the DIJOYSTATE
        // layout; the results go unchecked because a pad with fewer axes refuses ranges for the
        // axes it lacks.
        for (std::uint32_t offset = 0; offset <= 20; offset += 4) d->SetRange(offset, -32768, 32768);
        EXPECT_TRUE(d->Acquire());
        return d;
    }
    static host::JoystickState Read(host::JoystickDevice& d) {
        host::JoystickState s;
        // Poll comes first because GetDeviceState returns the state taken at the last poll.
        EXPECT_TRUE(d.Poll());
        EXPECT_TRUE(d.GetDeviceState(sizeof s, &s));
        return s;
    }

    VirtualJoysticks pads;
    host::WindowHandle window = host::kNoWindow;
    std::unique_ptr<host::DirectInput> directInput;
};

TEST_F(HostJoystickTest, EnumerationReportsEveryAttachedDeviceByName) {
    pads.Attach("Pad One", 2, 4, 1);
    pads.Attach("Wheel Two", 3, 8, 0);
    // The pads come back in the order they were attached, and for these pads the instance and
    // product names are the same.
    const auto found = Enumerate();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].instanceName, "Pad One");
    EXPECT_EQ(found[0].productName, "Pad One");
    EXPECT_EQ(found[1].productName, "Wheel Two");
    EXPECT_NE(found[0].instanceId, found[1].instanceId);

    // The callback stops the enumeration.
    int calls = 0;
    // The counter becomes 1 on the first call, 1 < 1 is false, and the walk stops there even
    // though two pads are attached.
    host::EnumJoysticks(
        *directInput, [](const host::JoystickInstance&, void* n) { return ++*static_cast<int*>(n) < 1; }, &calls);
    EXPECT_EQ(calls, 1);
}

TEST_F(HostJoystickTest, AxesAreScaledToTheRangeSetAndRestAtItsMiddle) {
    VirtualJoystick& pad = pads.Attach("Pad", 8, 0, 0);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    struct Case {
        Sint16 raw;
        std::int32_t ranged;  // -32768..32768
    };
    // Within ±32768 each raw value passes through unchanged except SDL's maximum 32767, which
    // reaches the top of the range at 32768; a centred stick reads 0, the middle.
    const Case cases[] = {{0, 0}, {32767, 32768}, {-32768, -32768}, {16384, 16384}, {-16384, -16384}, {1, 1}};
    for (const Case& c : cases) {
        // Axes 0 to 5 land in lX through lRz, so all six must scale the same way.
        for (int axis = 0; axis < 6; ++axis) pad.Axis(axis, c.raw);
        const host::JoystickState s = Read(*d);
        EXPECT_EQ(s.lX, c.ranged) << c.raw;
        EXPECT_EQ(s.lY, c.ranged) << c.raw;
        EXPECT_EQ(s.lZ, c.ranged) << c.raw;
        EXPECT_EQ(s.lRx, c.ranged) << c.raw;
        EXPECT_EQ(s.lRy, c.ranged) << c.raw;
        EXPECT_EQ(s.lRz, c.ranged) << c.raw;
    }
    // The sliders keep DirectInput's own range 0..65535.
    pad.Axis(6, -32768);
    pad.Axis(7, 32767);
    // Axes 6 and 7 land in the two sliders: raw -32768 reads 0 and raw 32767 reads 65535,
    // unaffected by the ±32768 ranges set on the other axes.
    const host::JoystickState s = Read(*d);
    EXPECT_EQ(s.sliders[0], 0);
    EXPECT_EQ(s.sliders[1], 65535);
}

TEST_F(HostJoystickTest, RangesAndDeadZonesExistOnlyForTheDevicesAxes) {
    // The pad has only an X axis, so Y is refused, and so is any offset where no axis starts and
    // any range whose minimum exceeds its maximum; dead zones run from 0 to 10000, so 10001 fails.
    VirtualJoystick& pad = pads.Attach("One axis", 1, 2, 0);
    host::JoystickInstance instance;
    instance.instanceId = pad.instanceId;
    auto d = host::CreateJoystickDevice(*directInput, instance);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->SetRange(host::kOffsetX, -100, 100));
    EXPECT_FALSE(d->SetRange(host::kOffsetY, -100, 100));
    EXPECT_FALSE(d->SetRange(host::kOffsetX, 100, -100));
    EXPECT_FALSE(d->SetRange(2, -100, 100));  // no axis starts there
    EXPECT_TRUE(d->SetDeadZone(host::kOffsetX, 0));
    EXPECT_FALSE(d->SetDeadZone(host::kOffsetY, 0));
    EXPECT_FALSE(d->SetDeadZone(host::kOffsetX, 10001));
    // Nothing changes while acquired.
    ASSERT_TRUE(d->SetDataFormat());
    ASSERT_TRUE(d->Acquire());
    EXPECT_FALSE(d->SetRange(host::kOffsetX, -1, 1));
    EXPECT_FALSE(d->SetDataFormat());
}

TEST_F(HostJoystickTest, HatsAreHundredthsOfADegreeAndButtonsReadAs128) {
    // Five hats and 33 buttons exceed what the state holds, which is four POV values and 32
    // buttons; hats 0 and 3 stand for the first and last POV slots.
    VirtualJoystick& pad = pads.Attach("Pad", 2, 33, 5);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    struct Case {
        Uint8 hat;
        std::uint32_t pov;
    };
    // Each hat position maps to hundredths of a degree clockwise from up, so right-down gives
    // 13500, which is 135 degrees; a centred hat gives kPovCentred.
    const Case cases[] = {
        {SDL_HAT_CENTERED, host::kPovCentred}, {SDL_HAT_UP, 0},        {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},                 {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},             {SDL_HAT_LEFT, 27000},  {SDL_HAT_LEFTUP, 31500},
    };
    for (const Case& c : cases) {
        pad.Hat(0, c.hat);
        pad.Hat(3, c.hat);
        const host::JoystickState s = Read(*d);
        EXPECT_EQ(s.pov[0], c.pov) << int(c.hat);
        EXPECT_EQ(s.pov[3], c.pov) << int(c.hat);
    }
    pad.Button(0, true);
    pad.Button(31, true);
    pad.Button(32, true);  // beyond the 32 the state holds
    const host::JoystickState s = Read(*d);
    // A pressed button reads 0x80 and a released one reads 0, and only the pressed indices change.
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.buttons[31], 0x80);
    pad.Button(0, false);
    EXPECT_EQ(Read(*d).buttons[0], 0);
}

TEST_F(HostJoystickTest, TheStateChangesOnlyWhenPolled) {
    VirtualJoystick& pad = pads.Attach("Pad", 2, 2, 0);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    // The first read settles the state; pressing button 1 after it leaves the held state at 0
    // until the next Poll copies the press in.
    Read(*d);
    pad.Button(1, true);
    host::JoystickState s;
    ASSERT_TRUE(d->GetDeviceState(sizeof s, &s));
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(Read(*d).buttons[1], 0x80);
    // The state has DIJOYSTATE's size and no other.
    EXPECT_FALSE(d->GetDeviceState(sizeof s - 1, &s));
}

TEST_F(HostJoystickTest, AForegroundDeviceIsLostWithTheFocusAndAcquiredAgainWithIt) {
    VirtualJoystick& pad = pads.Attach("Pad", 2, 2, 0);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    // The focus loss is an SDL event collected on the next read, so Poll itself sees it, fails and
    // drops the acquisition; Acquire is then refused while the window is out of focus.
    PushFocus(window, false);
    EXPECT_FALSE(d->Poll());
    EXPECT_FALSE(d->Acquired());
    EXPECT_FALSE(d->Acquire());
    host::JoystickState s;
    EXPECT_FALSE(d->GetDeviceState(sizeof s, &s));
    PushFocus(window, true);
    EXPECT_TRUE(d->Acquire());
    EXPECT_TRUE(d->Poll());

    // A background device reads on without the focus.
    d->Unacquire();
    // The device is released before it switches to non-exclusive background mode; in that mode it
    // keeps polling after the window loses focus.
    ASSERT_TRUE(d->SetCooperativeLevel(window, host::kCoopNonExclusive | host::kCoopBackground));
    ASSERT_TRUE(d->Acquire());
    PushFocus(window, false);
    EXPECT_TRUE(d->Poll());
}

TEST_F(HostJoystickTest, ADeviceThatWentCannotBeReadOrAcquired) {
    VirtualJoystick& pad = pads.Attach("Pad", 2, 2, 0);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Poll());
    // After the pad is detached, the open device fails Poll and Acquire, and its id no longer
    // yields a device at all.
    pad.Detach();
    EXPECT_FALSE(d->Poll());
    EXPECT_FALSE(d->Acquire());
    host::JoystickInstance gone;
    gone.instanceId = pad.instanceId;
    EXPECT_EQ(host::CreateJoystickDevice(*directInput, gone), nullptr);
}

TEST_F(HostJoystickTest, CapabilitiesNeedTheirSizeAndShowForceFeedbackOnlyWithAMotor) {
    VirtualJoystick& plain = pads.Attach("Plain", 3, 40, 6);
    // The final true gives this pad a rumble motor, which is what adds kDidcForceFeedback to its
    // flags.
    VirtualJoystick& rumble = pads.Attach("Rumble", 2, 2, 0, true);
    auto p = Open(plain);
    auto r = Open(rumble);
    ASSERT_TRUE(p && r);
    host::DeviceCaps caps;
    ASSERT_TRUE(p->GetCapabilities(caps));
    // The counts are capped at what the state holds: 40 buttons report 32 and 6 hats report 4,
    // while all 3 axes show.
    EXPECT_EQ(caps.flags, host::kDidcAttached);
    EXPECT_EQ(caps.axes, 3u);
    EXPECT_EQ(caps.buttons, 32u);
    EXPECT_EQ(caps.povs, 4u);
    ASSERT_TRUE(r->GetCapabilities(caps));
    EXPECT_EQ(caps.flags, host::kDidcAttached | host::kDidcForceFeedback);
    caps.size = 40;
    EXPECT_FALSE(r->GetCapabilities(caps));

    host::ConstantForceDescription e;
    e.axisCount = 2;
    e.axes[1] = host::kOffsetY;
    // The plain pad has no motor and refuses any effect; the rumble pad accepts an effect only on
    // axes it has.
    EXPECT_EQ(p->CreateEffect(e), nullptr);
    EXPECT_NE(r->CreateEffect(e), nullptr);
    e.axes[1] = host::kOffsetZ;  // the rumble pad has no Z axis
    EXPECT_EQ(r->CreateEffect(e), nullptr);
}

TEST_F(HostJoystickTest, AConstantForceRunsTheRumbleMotorsAndIsRecorded) {
    VirtualJoystick& pad = pads.Attach("Rumble", 2, 2, 0, true);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    host::ConstantForceDescription e;
    e.flags = host::kEffectCartesian | host::kEffectObjectOffsets;
    e.duration = 250000;
    e.axisCount = 2;
    e.axes[0] = host::kOffsetX;
    e.axes[1] = host::kOffsetY;
    e.direction[0] = 32767;
    e.magnitude = 5000;
    auto effect = d->CreateEffect(e);
    ASSERT_NE(effect, nullptr);
    // With magnitude 5000, starting drives both motors to 32767 and logs one entry holding the
    // device's product name, the iteration count and the description as given, with haptic false.
    ASSERT_TRUE(effect->Start(1, 0));
    EXPECT_EQ(pad.lowRumble, 32767);
    EXPECT_EQ(pad.highRumble, 32767);
    ASSERT_EQ(host::ForceEffectLog().size(), 1u);
    const host::ForceEffectRecord& rec = host::ForceEffectLog()[0];
    EXPECT_EQ(rec.productName, "Rumble");
    EXPECT_EQ(rec.iterations, 1u);
    EXPECT_EQ(rec.description.magnitude, 5000);
    EXPECT_EQ(rec.description.duration, 250000u);
    EXPECT_EQ(rec.description.direction[0], 32767);
    EXPECT_FALSE(rec.haptic);

    // Reset stops it; so does releasing it.
    EXPECT_TRUE(d->SendForceFeedbackCommand(host::kFfCommandReset));
    EXPECT_EQ(pad.lowRumble, 0);
    ASSERT_TRUE(effect->Start(1, 0));
    EXPECT_EQ(pad.lowRumble, 32767);
    effect.reset();
    EXPECT_EQ(pad.lowRumble, 0);
}

TEST_F(HostJoystickTest, TheRecordKeepsTheLatestEffectsOnly) {
    VirtualJoystick& pad = pads.Attach("Rumble", 2, 2, 0, true);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    host::ConstantForceDescription e;
    e.axisCount = 1;
    auto effect = d->CreateEffect(e);
    ASSERT_NE(effect, nullptr);
    // The log holds 256 entries, so after 300 starts the oldest one kept is iteration 45: the
    // first 300 - 256 = 44 were dropped.
    for (std::uint32_t i = 1; i <= 300; ++i) ASSERT_TRUE(effect->Start(i, 0));
    ASSERT_EQ(host::ForceEffectLog().size(), 256u);
    EXPECT_EQ(host::ForceEffectLog().front().iterations, 45u);
    EXPECT_EQ(host::ForceEffectLog().back().iterations, 300u);
}

TEST_F(HostJoystickTest, EffectsPlayOnlyOnAnExclusivelyAcquiredDeviceAndOutliveIt) {
    VirtualJoystick& pad = pads.Attach("Rumble", 2, 2, 0, true);
    auto d = Open(pad);
    ASSERT_NE(d, nullptr);
    host::ConstantForceDescription e;
    e.axisCount = 2;
    e.axes[1] = host::kOffsetY;
    e.magnitude = 10000;
    auto effect = d->CreateEffect(e);
    ASSERT_NE(effect, nullptr);
    // While the device is unacquired, and then while it is acquired only non-exclusively, nothing
    // plays: Start and the reset command fail, no rumble call reaches the pad and nothing is
    // logged.
    d->Unacquire();
    EXPECT_FALSE(effect->Start(1, 0));
    EXPECT_FALSE(d->SendForceFeedbackCommand(host::kFfCommandReset));
    ASSERT_TRUE(d->SetCooperativeLevel(window, host::kCoopNonExclusive | host::kCoopForeground));
    ASSERT_TRUE(d->Acquire());
    EXPECT_FALSE(effect->Start(1, 0));
    EXPECT_EQ(pad.rumbleCalls, 0);
    EXPECT_TRUE(host::ForceEffectLog().empty());

    // The device goes first: the effect is left an empty shell.
    d.reset();
    // Start fails once the device is gone, and the effect must still be destroyable after that.
    EXPECT_FALSE(effect->Start(1, 0));
    effect.reset();
}

TEST_F(HostJoystickTest, MultimediaPositionsRestAt32767AndButtonsAreBits) {
    VirtualJoystick& pad = pads.Attach("Old Stick", 3, 12, 1);
    // Only the attached stick counts, so device 0 is valid and index 1 is out of range, which
    // JoyGetDevCaps reports as a parameter error.
    ASSERT_EQ(host::JoyGetNumDevs(), 1u);
    host::JoyCaps caps;
    ASSERT_EQ(host::JoyGetDevCaps(0, caps), host::kJoyErrNoError);
    EXPECT_STREQ(caps.productName, "Old Stick");
    EXPECT_EQ(host::JoyGetDevCaps(1, caps), host::kJoyErrParms);

    struct Case {
        Sint16 raw;
        std::uint32_t position;
    };
    // Positions run from 0 to 65535 and rest at 32767: raw -32768 reads 0, raw 0 reads 32767 and
    // raw 32767 reads 65535.
    const Case cases[] = {{0, 32767}, {32767, 65535}, {-32768, 0}};
    for (const Case& c : cases) {
        pad.Axis(0, c.raw);
        pad.Axis(2, c.raw);
        host::JoyInfoEx info;
        info.flags = host::kJoyReturnAll;
        ASSERT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrNoError);
        EXPECT_EQ(info.xPos, c.position) << c.raw;
        EXPECT_EQ(info.zPos, c.position) << c.raw;
        EXPECT_EQ(info.rPos, 32767u) << "an axis the stick lacks rests";
    }
    pad.Button(0, true);
    pad.Button(3, true);
    pad.Button(11, true);
    pad.Hat(0, SDL_HAT_LEFT);
    host::JoyInfoEx info;
    ASSERT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrNoError);
    // Buttons 0, 3 and 11 set those bits, buttonNumber counts them as 3, and the hat pushed left
    // reads 27000.
    EXPECT_EQ(info.buttons, (1u << 0) | (1u << 3) | (1u << 11));
    EXPECT_EQ(info.buttonNumber, 3u);
    EXPECT_EQ(info.pov, 27000u);
    pad.Hat(0, SDL_HAT_CENTERED);
    ASSERT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrNoError);
    EXPECT_EQ(info.pov, host::kJoyPovCentred);
}

TEST_F(HostJoystickTest, MultimediaReadsFailForMissingJoysticksAndBadSizes) {
    // With no pad attached, index 0 reads as unplugged; after one is attached, a size field of 40
    // is a parameter error and the missing index 1 reads as unplugged, not as a parameter error.
    host::JoyInfoEx info;
    EXPECT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrUnplugged);
    VirtualJoystick& pad = pads.Attach("Stick", 2, 2, 0);
    info.size = 40;
    EXPECT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrParms);
    info.size = sizeof info;
    EXPECT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrNoError);
    EXPECT_EQ(host::JoyGetPosEx(1, info), host::kJoyErrUnplugged);
    pad.Detach();
    EXPECT_EQ(host::JoyGetPosEx(0, info), host::kJoyErrUnplugged);
    EXPECT_EQ(host::JoyGetNumDevs(), 0u);
}

}  // namespace
}  // namespace corvane

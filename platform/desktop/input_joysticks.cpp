// The joystick operations of the input object: the devices found at Open, reading
// one joystick (DirectInput, or the multimedia joysticks 0 and 1), names, count and
// the constant-force effect.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/convert.h"
#include "platform/desktop/input_system.h"

namespace corvane {

namespace {

// Joysticks are held exclusively while the window is in the foreground.
constexpr int kJoystickCooperativeLevel = host::kCoopExclusive | host::kCoopForeground;  // 5
constexpr std::int32_t kAxisMinimum = -32768;
constexpr std::int32_t kAxisMaximum = 32768;
constexpr std::uint32_t kRangedAxes[] = {host::kOffsetX,  host::kOffsetY,  host::kOffsetZ,
                                         host::kOffsetRx, host::kOffsetRy, host::kOffsetRz};
// Each half of a name keeps at most this many characters.
constexpr int kNamePartLength = 259;
// Multimedia positions rest at 32767; subtracting it centres them on 0 as
// DirectInput's axes are.
constexpr std::int32_t kMultimediaCentre = 32767;

// What the enumeration callback builds up.
struct JoystickEnumContext {
    std::int32_t count = 0;
    host::DirectInput* directInput = nullptr;
    std::unique_ptr<host::JoystickDevice> devices[kMaxJoysticks];
    char names[kMaxJoysticks][kJoystickNameSize] = {};
    host::WindowHandle window = host::kNoWindow;
};

// One device instance: answers true to go on with the next one.
bool EnumJoystickCallback(const host::JoystickInstance& instance, void* context) {
    auto& ctx = *static_cast<JoystickEnumContext*>(context);
    // A device that is not kept is closed when it goes out of scope.
    std::unique_ptr<host::JoystickDevice> device = host::CreateJoystickDevice(*ctx.directInput, instance);
    if (!device) return true;
    if (ctx.count >= kMaxJoysticks) return false;
    device->SetDataFormat();
    device->SetCooperativeLevel(ctx.window, kJoystickCooperativeLevel);
    for (std::uint32_t offset : kRangedAxes) device->SetRange(offset, kAxisMinimum, kAxisMaximum);
    // A device without both an X and a Y axis is no joystick to this program.
    if (!device->SetDeadZone(host::kOffsetX, 0) || !device->SetDeadZone(host::kOffsetY, 0)) return true;
    device->Acquire();
    std::snprintf(ctx.names[ctx.count], kJoystickNameSize, "%.*s, %.*s", kNamePartLength,
                  instance.instanceName.c_str(), kNamePartLength, instance.productName.c_str());
    ctx.devices[ctx.count] = std::move(device);
    ++ctx.count;
    return true;
}

host::JoystickState NeutralJoystickState() {
    host::JoystickState s;
    std::fill(std::begin(s.pov), std::end(s.pov), host::kPovCentred);
    return s;
}

// A force coordinate in [-1, 1]; not a number counts as 0 (no force).
double UnitClamp(float v) {
    if (v != v) return 0.0;
    return std::clamp(static_cast<double>(v), -1.0, 1.0);
}

// Milliseconds to the effect's microseconds. A negative or unknown duration plays
// nothing; one beyond the field's range plays for ever.
std::uint32_t DurationMicroseconds(float ms) {
    const double us = static_cast<double>(ms) * 1000.0;
    if (!(us > 0.0)) return 0;
    if (us >= 4294967295.0) return host::kInfiniteDuration;
    return static_cast<std::uint32_t>(TruncToInt64(us));
}

}  // namespace

void InputSystem::EnumerateJoysticks() {
    for (auto& effect : forceEffects) effect.reset();
    for (auto& joystick : joysticks) joystick.reset();
    std::memset(joystickNames, 0, sizeof joystickNames);
    joystickCount = 0;
    if (!directInput) return;

    JoystickEnumContext context;
    context.directInput = directInput.get();
    context.window = window;
    if (!host::EnumJoysticks(*directInput, EnumJoystickCallback, &context)) return;
    joystickCount = context.count;
    for (int i = 0; i < context.count; ++i) {
        joysticks[i] = std::move(context.devices[i]);
        std::memcpy(joystickNames[i], context.names[i], kJoystickNameSize);
    }
}

void InputSystem::CountMultimediaJoysticks() {
    std::memset(joystickNames, 0, sizeof joystickNames);
    joystickCount = static_cast<std::int32_t>(std::min<std::uint32_t>(host::JoyGetNumDevs(), kMaxJoysticks));
    for (std::int32_t i = 0; i < joystickCount; ++i) {
        host::JoyCaps caps;
        if (host::JoyGetDevCaps(static_cast<std::uint32_t>(i), caps) == host::kJoyErrNoError)
            std::snprintf(joystickNames[i], kJoystickNameSize, "%s", caps.productName);
    }
}

bool InputSystem::ReadJoystick(host::JoystickState& state, std::int8_t joystick) {
    // A device that cannot be read leaves the neutral state, never stale bytes.
    state = NeutralJoystickState();
    if (joystick >= 0 && joystick < kMaxJoysticks && joysticks[joystick]) {
        host::JoystickDevice& d = *joysticks[joystick];
        if (!d.Poll()) {
            d.SetDataFormat();
            d.SetCooperativeLevel(window, kJoystickCooperativeLevel);
            d.Acquire();
            d.Poll();
        }
        d.GetDeviceState(sizeof state, &state);
        return true;
    }
    if (joystick == 0 || joystick == 1) {
        host::JoyInfoEx info;
        info.flags = host::kJoyReturnAll;
        if (host::JoyGetPosEx(static_cast<std::uint32_t>(joystick), info) == host::kJoyErrNoError) {
            state.lX = static_cast<std::int32_t>(info.xPos) - kMultimediaCentre;
            state.lY = static_cast<std::int32_t>(info.yPos) - kMultimediaCentre;
            state.lZ = static_cast<std::int32_t>(info.zPos) - kMultimediaCentre;
            // Each button keeps its own bit: 1, 2, 4 ... 128.
            for (std::uint32_t i = 0; i < 8; ++i) state.buttons[i] = static_cast<std::uint8_t>(info.buttons & (1u << i));
            state.pov[0] = info.pov;
        }
        return true;
    }
    return false;
}

std::int32_t InputSystem::GetJoystickCount() const { return joystickCount; }

void InputSystem::GetJoystickName(char* text, std::int32_t joystick) const {
    if (joystick < 0 || joystick >= joystickCount || joystick >= kMaxJoysticks) {
        text[0] = '\0';
        return;
    }
    std::memcpy(text, joystickNames[joystick], kJoystickNameSize);
    text[kJoystickNameSize - 1] = '\0';
}

void InputSystem::PlayForceEffect(std::int32_t joystick, std::uint32_t iterations, float durationMs, float x, float y) {
    if (joystick < 0 || joystick >= kMaxJoysticks || !joysticks[joystick]) return;
    host::JoystickDevice& d = *joysticks[joystick];
    d.Acquire();
    host::DeviceCaps caps;
    if (!d.GetCapabilities(caps) || (caps.flags & host::kDidcForceFeedback) == 0) return;
    d.SendForceFeedbackCommand(host::kFfCommandReset);

    const double fx = UnitClamp(x);
    const double fy = UnitClamp(y);
    host::ConstantForceDescription effect;
    effect.flags = host::kEffectCartesian | host::kEffectObjectOffsets;
    effect.duration = DurationMicroseconds(durationMs);
    effect.samplePeriod = 0;
    effect.gain = 10000;
    effect.triggerButton = 0xFFFFFFFFu;
    effect.triggerRepeatInterval = 0;
    effect.axisCount = 2;
    effect.axes[0] = host::kOffsetX;
    effect.axes[1] = host::kOffsetY;
    effect.direction[0] = TruncToInt32(32767.0 * fx);
    effect.direction[1] = TruncToInt32(32767.0 * fy);
    effect.envelope = false;
    // The squared length: 5000 straight along one axis, 10000 at a corner.
    effect.magnitude = TruncToInt32(5000.0 * (fx * fx + fy * fy));

    // One effect per device: the previous one is released before the new one plays.
    forceEffects[joystick].reset();
    forceEffects[joystick] = d.CreateEffect(effect);
    if (forceEffects[joystick]) forceEffects[joystick]->Start(iterations, 0);
}

}  // namespace corvane

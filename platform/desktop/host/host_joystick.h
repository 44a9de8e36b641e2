// Joysticks and force feedback of the desktop host layer (SDL2 joystick + haptic).
//
// The joystick code was written against DirectInput joystick devices and the Windows
// multimedia joystick calls; this layer offers the same shapes on SDL's joysticks:
// - devices enumerated from the DirectInput object, each with a data format, a
//   cooperative level, axis ranges and dead zones by offset, acquisition, polling
//   and an immediate state read in the DIJOYSTATE layout (axes scaled to the range
//   set, hats as POV values in hundredths of a degree, buttons 0 or 128);
// - constant-force effects: played on the device's haptic part when it has one,
//   else as rumble; every effect that starts is recorded in ForceEffectLog();
// - the multimedia calls: the number of devices, a product name, and positions
//   0..65535 with the centre at 32767, buttons as a bit mask, the POV of hat 0.
//
// A joystick's state changes only when it is polled (DirectInput's Poll), never
// behind the caller's back. Input arrives whether or not one of our windows has the
// focus; a foreground device still cannot be acquired while its window has lost it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_types.h"

struct _SDL_Joystick;
struct _SDL_Haptic;

namespace corvane::host {

// DIJOYSTATE: six axes, two sliders, four POV values (hundredths of a degree
// clockwise from north, all bits set when centred), 32 button bytes (0x80 = down).
struct JoystickState {
    std::int32_t lX = 0, lY = 0, lZ = 0;
    std::int32_t lRx = 0, lRy = 0, lRz = 0;
    std::int32_t sliders[2] = {};
    std::uint32_t pov[4] = {};
    std::uint8_t buttons[32] = {};
};
static_assert(sizeof(JoystickState) == 80);

inline constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;

// Axis offsets in JoystickState, by which ranges and dead zones are addressed.
inline constexpr std::uint32_t kOffsetX = 0, kOffsetY = 4, kOffsetZ = 8;
inline constexpr std::uint32_t kOffsetRx = 12, kOffsetRy = 16, kOffsetRz = 20;
inline constexpr std::uint32_t kOffsetSlider0 = 24, kOffsetSlider1 = 28;

// One attached joystick as the enumeration reports it.
struct JoystickInstance {
    std::int32_t instanceId = -1;  // SDL's instance id: stable while the device stays
    std::string instanceName;
    std::string productName;
};

// DIDEVCAPS: the size field must be 44.
struct DeviceCaps {
    std::uint32_t size = 44;
    std::uint32_t flags = 0;
    std::uint32_t devType = 0;
    std::uint32_t axes = 0;
    std::uint32_t buttons = 0;
    std::uint32_t povs = 0;
    std::uint32_t ffSamplePeriod = 0;
    std::uint32_t ffMinTimeResolution = 0;
    std::uint32_t firmwareRevision = 0;
    std::uint32_t hardwareRevision = 0;
    std::uint32_t ffDriverVersion = 0;
};
static_assert(sizeof(DeviceCaps) == 44);
inline constexpr std::uint32_t kDidcAttached = 0x1;
inline constexpr std::uint32_t kDidcForceFeedback = 0x100;

// Force-feedback commands (SendForceFeedbackCommand).
inline constexpr std::uint32_t kFfCommandReset = 0x1;
inline constexpr std::uint32_t kFfCommandStopAll = 0x2;

// A constant force as DIEFFECT describes it (size field 52), with its two axes,
// direction and DICONSTANTFORCE magnitude held in place of DirectInput's pointers.
struct ConstantForceDescription {
    std::uint32_t size = 52;
    std::uint32_t flags = 0;                 // kEffectCartesian | kEffectObjectOffsets
    std::uint32_t duration = 0;              // microseconds; kInfiniteDuration = for ever
    std::uint32_t samplePeriod = 0;
    std::uint32_t gain = 10000;              // 0..10000
    std::uint32_t triggerButton = 0xFFFFFFFFu;  // no trigger
    std::uint32_t triggerRepeatInterval = 0;
    std::uint32_t axisCount = 0;             // 1 or 2
    std::uint32_t axes[2] = {};              // axis offsets
    std::int32_t direction[2] = {};          // cartesian
    bool envelope = false;
    std::int32_t magnitude = 0;              // -10000..10000
};
inline constexpr std::uint32_t kEffectCartesian = 0x10;
inline constexpr std::uint32_t kEffectObjectOffsets = 0x2;
inline constexpr std::uint32_t kInfiniteDuration = 0xFFFFFFFFu;

// What an effect that started was asked to do (tests read it); the latest 256.
struct ForceEffectRecord {
    std::string productName;
    ConstantForceDescription description;
    std::uint32_t iterations = 0;
    bool haptic = false;  // played on the haptic part; else as rumble
};
std::vector<ForceEffectRecord>& ForceEffectLog();

class JoystickDevice;

// A constant-force effect of one device. Releasing it stops it.
class ForceEffect {
public:
    ~ForceEffect();
    ForceEffect(const ForceEffect&) = delete;
    ForceEffect& operator=(const ForceEffect&) = delete;

    // Plays the effect `iterations` times; fails unless the device is acquired
    // exclusively, or when the device has gone.
    bool Start(std::uint32_t iterations, std::uint32_t flags);
    void Stop();

private:
    friend class JoystickDevice;
    ForceEffect(JoystickDevice* device, const ConstantForceDescription& description);
    JoystickDevice* device_;
    ConstantForceDescription description_;
    int hapticEffect_ = -1;
};

// One joystick device (IDirectInputDevice2). Released by destruction; its effects
// stay harmless objects after it.
class JoystickDevice {
public:
    ~JoystickDevice();
    JoystickDevice(const JoystickDevice&) = delete;
    JoystickDevice& operator=(const JoystickDevice&) = delete;

    // c_dfDIJoystick, the one format joysticks are read in. Fails while acquired.
    bool SetDataFormat();
    // Fails while acquired, for a bad window and for contradicting flags.
    bool SetCooperativeLevel(WindowHandle window, int flags);
    // DIPROP_RANGE and DIPROP_DEADZONE (0..10000) of the axis at `offset`; fail for
    // an axis the device does not have, and while acquired.
    bool SetRange(std::uint32_t offset, std::int32_t minimum, std::int32_t maximum);
    bool SetDeadZone(std::uint32_t offset, std::uint32_t deadZone);
    // Fails without a data format, for a device that has gone, and for a foreground
    // device whose window is gone or has lost the focus.
    bool Acquire();
    void Unacquire();
    // Takes the device's current state; fails while not acquired or when the device
    // has gone (which also unacquires it).
    bool Poll();
    // The state of the last poll; fails while not acquired or when `size` is not 80.
    bool GetDeviceState(std::uint32_t size, void* data);
    // Fails when caps.size is not 44.
    bool GetCapabilities(DeviceCaps& caps);
    // Reset and stop-all stop every effect of the device. Fails while not acquired
    // exclusively.
    bool SendForceFeedbackCommand(std::uint32_t command);
    // Null when the device cannot play a constant force or the description is bad.
    std::unique_ptr<ForceEffect> CreateEffect(const ConstantForceDescription& description);

    const std::string& ProductName() const { return productName_; }
    bool Acquired() const { return acquired_; }
    bool Exclusive() const { return (level_ & kCoopExclusive) != 0; }
    bool Foreground() const { return (level_ & kCoopForeground) != 0; }
    WindowHandle CooperativeWindow() const { return window_; }
    std::int32_t InstanceId() const { return instanceId_; }
    // Effects created on the device and not yet released.
    std::size_t EffectCount() const { return effects_.size(); }

    // Called by the event hook when the device's window loses the focus.
    void LoseAcquisition() { acquired_ = false; }

private:
    friend class ForceEffect;
    friend std::unique_ptr<JoystickDevice> CreateJoystickDevice(DirectInput&, const JoystickInstance&);
    JoystickDevice() = default;
    bool HasAxis(std::uint32_t offset) const;
    bool CanPlayForce() const;
    void StopAllEffects();

    struct AxisSetting {
        std::int32_t minimum = 0;
        std::int32_t maximum = 65535;  // DirectInput's range until one is set
        std::uint32_t deadZone = 0;
    };

    ::_SDL_Joystick* joystick_ = nullptr;
    ::_SDL_Haptic* haptic_ = nullptr;  // only when the device plays a constant force on it
    ForceEffect* rumbling_ = nullptr;  // the effect the rumble motors play
    std::int32_t instanceId_ = -1;
    std::string productName_;
    bool formatSet_ = false;
    WindowHandle window_ = kNoWindow;
    int level_ = kCoopNonExclusive | kCoopBackground;
    bool acquired_ = false;
    AxisSetting axes_[8];
    JoystickState state_;
    std::vector<ForceEffect*> effects_;
};

// EnumDevices(DIDEVTYPE_JOYSTICK, attached only): the callback answers true to go
// on, false to stop. False when the joystick part of the system cannot start.
bool EnumJoysticks(DirectInput& directInput, bool (*callback)(const JoystickInstance&, void*), void* context);
// CreateDevice(guidInstance): null when the device has gone or cannot be opened.
std::unique_ptr<JoystickDevice> CreateJoystickDevice(DirectInput& directInput, const JoystickInstance& instance);

// The multimedia joystick calls. Errors with their Windows values.
inline constexpr std::uint32_t kJoyErrNoError = 0;
inline constexpr std::uint32_t kJoyErrParms = 165;
inline constexpr std::uint32_t kJoyErrUnplugged = 167;
inline constexpr std::uint32_t kJoyReturnAll = 0xFF;
inline constexpr std::uint32_t kJoyPovCentred = 0xFFFF;

// JOYCAPS, the part the runtime reads: the product name (at most 31 characters).
struct JoyCaps {
    char productName[32] = {};
};

// JOYINFOEX: the size field must be 52. Positions 0..65535, centre 32767.
struct JoyInfoEx {
    std::uint32_t size = 52;
    std::uint32_t flags = 0;
    std::uint32_t xPos = 0, yPos = 0, zPos = 0, rPos = 0, uPos = 0, vPos = 0;
    std::uint32_t buttons = 0;       // bit i = button i down
    std::uint32_t buttonNumber = 0;  // number of buttons down
    std::uint32_t pov = kJoyPovCentred;
    std::uint32_t reserved1 = 0, reserved2 = 0;
};
static_assert(sizeof(JoyInfoEx) == 52);

// The number of joysticks attached (joystick ids 0 .. n - 1).
std::uint32_t JoyGetNumDevs();
std::uint32_t JoyGetDevCaps(std::uint32_t id, JoyCaps& caps);
std::uint32_t JoyGetPosEx(std::uint32_t id, JoyInfoEx& info);

}  // namespace corvane::host

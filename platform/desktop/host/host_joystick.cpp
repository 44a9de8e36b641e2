/*
 * Gives the host layer DirectInput-style joystick devices with constant-force effects, plus the
 * multimedia joystick calls, on top of SDL's joystick and haptic subsystems. A lazily started
 * system record holds every live device and the joysticks the multimedia calls opened. A focus
 * hook drops acquisition of foreground devices when their window loses the focus. A device is
 * configured (format, cooperative level, ranges, dead zones) before Acquire; Poll then reads SDL
 * into a cached state that GetDeviceState copies out. Effects register with their device, play
 * through an SDL haptic constant effect or else through rumble, and are noted in a bounded log.
 */
#include "platform/desktop/host/host_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/desktop/host/host_sdl.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::host {

namespace {

// Axis offsets go in steps of 4 bytes, so offset / 4 indexes these eight axis slots.
constexpr int kMaxAxes = 8;  // six axes and two sliders
constexpr int kMaxButtons = 32;
constexpr int kMaxPovs = 4;
// The multimedia position of an axis at rest or missing, the middle of 0..65535.
constexpr std::int32_t kMultimediaCentre = 32767;
constexpr std::size_t kForceEffectLogSize = 256;

// Process-wide joystick state, shared by the devices, the focus hook and the multimedia calls.
struct JoystickSystem {
    // A failed start is remembered, so later calls return false at once without retrying.
    int started = 0;  // 0 not tried, 1 running, -1 failed
    int hapticsStarted = 0;  // 0 not tried, 1 running, -1 failed
    // Raw pointers: CreateJoystickDevice adds each device and its destructor removes it, so the
    // focus hook only sees live devices.
    std::vector<JoystickDevice*> devices;
    // Joysticks the multimedia calls opened, by instance id.
    std::map<std::int32_t, SDL_Joystick*> multimedia;
};

JoystickSystem& System() {
    static JoystickSystem system;
    return system;
}

// Only a focus loss on a known window matters; matching foreground devices get LoseAcquisition
// rather than Unacquire.
void HandleFocusEvent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
    const WindowHandle w = WindowFromSdlId(e.window.windowID);
    if (w == kNoWindow) return;
    for (JoystickDevice* d : System().devices)
        if (d->Foreground() && d->CooperativeWindow() == w) d->LoseAcquisition();
}

bool EnsureJoystickSystem() {
    JoystickSystem& s = System();
    if (s.started != 0) return s.started > 0;
    // Foreground devices are handled by the cooperative level: SDL itself must not
    // drop joystick input while none of our windows has the keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Keeps SDL from installing its own SIGINT/SIGTERM handlers; like the other hint it must be
    // set before the subsystem starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "host: no joysticks: %s\n", SDL_GetError());
        s.started = -1;
        return false;
    }
    // State is taken by polling; events would only pile up in the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    // Registered once, since the started flag blocks a second pass.
    AddInputEventHook(HandleFocusEvent);
    s.started = 1;
    return true;
}

// Haptics are started when the first joystick device is made, not with the
// joysticks: enumerating with none attached needs no force-feedback scan.
bool EnsureHaptics() {
    JoystickSystem& s = System();
    // Tried once; the result sticks like the joystick start.
    if (s.hapticsStarted == 0) s.hapticsStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 ? 1 : -1;
    return s.hapticsStarted > 0;
}

// The device index of an instance id; -1 when it is no longer attached.
int DeviceIndex(std::int32_t instanceId) {
    // Linear search over the attached devices; the index can differ from the one the instance had
    // when enumerated.
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) return i;
    return -1;
}

// Hundredths of a degree clockwise from up, e.g. SDL_HAT_RIGHTDOWN gives 13500 (135°); any other
// hat bit mix counts as centred.
std::uint32_t PovFromHat(Uint8 hat, std::uint32_t centred) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return centred;
    }
}

// SDL's -32768..32767 onto minimum..maximum, the rest position onto the middle.
std::int32_t ScaleAxis(Sint16 value, std::int32_t minimum, std::int32_t maximum, std::uint32_t deadZone) {
    // Worked for 0..65535: centre is 32767, 32767 gives 32767 + 32767 * 32768 / 32767 = 65535 and
    // -32768 gives 32767 - 32767 = 0. 64-bit arithmetic keeps wide ranges such as the full int32
    // span from overflowing.
    std::int64_t v = value;
    // The dead zone is in hundredths of a percent of the half range.
    if (deadZone != 0 && (v < 0 ? -v : v) * 10000 < static_cast<std::int64_t>(deadZone) * 32768) v = 0;
    const std::int64_t lo = minimum, hi = maximum;
    // Integer halving, so an odd span puts the centre on the lower side.
    const std::int64_t centre = lo + (hi - lo) / 2;
    const std::int64_t scaled = v >= 0 ? centre + v * (hi - centre) / 32767 : centre + v * (centre - lo) / 32768;
    return static_cast<std::int32_t>(scaled);
}

// SDL's -32768..32767 onto the multimedia positions 0..65535, at rest 32767.
std::uint32_t MultimediaPosition(Sint16 value) {
    // 32767 gives 32767 + 32768 = 65535, -32768 gives 32767 - 32767 = 0; the products stay below
    // 2^31.
    const std::int32_t v = value;
    return static_cast<std::uint32_t>(v >= 0 ? kMultimediaCentre + v * 32768 / 32767
                                             : kMultimediaCentre + v * 32767 / 32768);
}

// The id is an SDL device index; opened handles are cached by instance id and stay open until the
// joystick is detached.
SDL_Joystick* MultimediaJoystick(std::uint32_t id) {
    JoystickSystem& s = System();
    // Joysticks that went are closed; their ids may name other devices now.
    for (auto it = s.multimedia.begin(); it != s.multimedia.end();) {
        if (!SDL_JoystickGetAttached(it->second)) {
            SDL_JoystickClose(it->second);
            it = s.multimedia.erase(it);
        } else {
            ++it;
        }
    }
    // Out-of-range ids give null; the max guards a negative error count from SDL_NumJoysticks.
    if (id >= static_cast<std::uint32_t>(std::max(SDL_NumJoysticks(), 0))) return nullptr;
    const int index = static_cast<int>(id);
    const std::int32_t instance = SDL_JoystickGetDeviceInstanceID(index);
    auto found = s.multimedia.find(instance);
    if (found != s.multimedia.end()) return found->second;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    // A failed open is not cached, so the next call tries again.
    if (j) s.multimedia[instance] = j;
    return j;
}

// Keeps a level within the ±10000 force range, which also keeps later scalings within Sint16 and
// Uint16.
std::int32_t ClampLevel(std::int64_t level) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, -10000, 10000)); }

}  // namespace

// The most recent effect starts, oldest first, never more than kForceEffectLogSize entries; it
// lasts for the whole process.
std::vector<ForceEffectRecord>& ForceEffectLog() {
    static std::vector<ForceEffectRecord> log;
    return log;
}

// --- effects -------------------------------------------------------------------

ForceEffect::ForceEffect(JoystickDevice* device, const ConstantForceDescription& description)
    : device_(device), description_(description) {
    // Registration lets the device detach the effect when the device dies first; device must not
    // be null here.
    device_->effects_.push_back(this);
}

ForceEffect::~ForceEffect() {
    // A detached effect already had its haptic effect destroyed by the device destructor, so
    // nothing is left to free.
    if (!device_) return;
    Stop();
    if (hapticEffect_ >= 0 && device_->haptic_) SDL_HapticDestroyEffect(device_->haptic_, hapticEffect_);
    auto& all = device_->effects_;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Plays only on an acquired, exclusive, still attached device; flags are ignored.
bool ForceEffect::Start(std::uint32_t iterations, std::uint32_t /*flags*/) {
    JoystickDevice* d = device_;
    if (!d || !d->acquired_ || !d->Exclusive() || !SDL_JoystickGetAttached(d->joystick_)) return false;
    const ConstantForceDescription& e = description_;
    // E.g. magnitude 5000 and gain 8000 give level 4000; duration is in microseconds, so 2000000
    // becomes once = 2000 ms.
    const std::int32_t level = ClampLevel(static_cast<std::int64_t>(e.magnitude) * e.gain / 10000);
    const bool forever = e.duration == kInfiniteDuration || iterations == kInfiniteDuration;
    const std::uint32_t once = e.duration == kInfiniteDuration ? kInfiniteDuration : e.duration / 1000;

    if (d->haptic_) {
        SDL_HapticEffect h{};
        h.type = SDL_HAPTIC_CONSTANT;
        h.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        h.constant.direction.dir[0] = e.direction[0];
        h.constant.direction.dir[1] = e.axisCount > 1 ? e.direction[1] : 0;
        h.constant.length = e.duration == kInfiniteDuration ? SDL_HAPTIC_INFINITY : once;
        // Level 4000 gives 4000 * 32767 / 10000 = 13106.
        h.constant.level = static_cast<Sint16>(level * 32767 / 10000);
        // The first start creates the SDL effect; later starts update it in place and keep the
        // same handle.
        if (hapticEffect_ < 0) {
            hapticEffect_ = SDL_HapticNewEffect(d->haptic_, &h);
            if (hapticEffect_ < 0) return false;
        } else if (SDL_HapticUpdateEffect(d->haptic_, hapticEffect_, &h) != 0) {
            return false;
        }
        if (SDL_HapticRunEffect(d->haptic_, hapticEffect_, iterations == kInfiniteDuration ? SDL_HAPTIC_INFINITY : iterations) != 0)
            return false;
    } else {
        // Rumble has no direction: the motors run at the force's strength.
        const auto strength = static_cast<Uint16>((level < 0 ? -level : level) * 65535 / 10000);
        // E.g. 2000 ms over 3 iterations gives 6000 ms; the 64-bit product is capped at the
        // largest Uint32. Strength for level 4000 is 4000 * 65535 / 10000 = 26214.
        const std::uint64_t total = forever ? 0xFFFFFFFFu : std::min<std::uint64_t>(std::uint64_t{once} * iterations, 0xFFFFFFFFu);
        if (SDL_JoystickRumble(d->joystick_, strength, strength, static_cast<Uint32>(total)) != 0) return false;
        // Marks the effect that owns the motors, so stopping any other effect leaves the rumble
        // running.
        d->rumbling_ = this;
    }
    // A program may play effects all the time: only the latest ones are kept.
    std::vector<ForceEffectRecord>& log = ForceEffectLog();
    // Drops the oldest record once the log is full.
    if (log.size() >= kForceEffectLogSize) log.erase(log.begin());
    log.push_back({d->productName_, e, iterations, d->haptic_ != nullptr});
    return true;
}

// Works whether or not the device is acquired; a detached effect does nothing.
void ForceEffect::Stop() {
    JoystickDevice* d = device_;
    if (!d) return;
    if (d->haptic_ && hapticEffect_ >= 0) SDL_HapticStopEffect(d->haptic_, hapticEffect_);
    if (d->rumbling_ == this) {
        SDL_JoystickRumble(d->joystick_, 0, 0, 0);
        d->rumbling_ = nullptr;
    }
}

// --- devices -------------------------------------------------------------------

JoystickDevice::~JoystickDevice() {
    // Effects outlive their device as empty shells.
    for (ForceEffect* e : effects_) {
        // Haptic effects are destroyed here, while the haptic handle is still open; clearing
        // device_ then turns the effect's own destructor into a no-op.
        e->Stop();
        if (e->hapticEffect_ >= 0 && haptic_) SDL_HapticDestroyEffect(haptic_, e->hapticEffect_);
        e->hapticEffect_ = -1;
        e->device_ = nullptr;
    }
    // The haptic handle was opened from the joystick, so it is closed first.
    if (haptic_) SDL_HapticClose(haptic_);
    if (joystick_) SDL_JoystickClose(joystick_);
    auto& all = System().devices;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Only the joystick format exists, so the call just records that one was set.
bool JoystickDevice::SetDataFormat() {
    if (acquired_) return false;
    formatSet_ = true;
    return true;
}

bool JoystickDevice::SetCooperativeLevel(WindowHandle window, int flags) {
    if (acquired_ || !IsWindow(window)) return false;
    // Contradictory pairs are refused; flags naming neither side of a pair are accepted.
    if ((flags & kCoopExclusive) && (flags & kCoopNonExclusive)) return false;
    if ((flags & kCoopForeground) && (flags & kCoopBackground)) return false;
    window_ = window;
    level_ = flags;
    return true;
}

bool JoystickDevice::HasAxis(std::uint32_t offset) const {
    // E.g. offset 8 is axis 2 (lZ); it must also exist on the physical joystick.
    if (offset % 4 != 0 || offset / 4 >= kMaxAxes) return false;
    return static_cast<int>(offset / 4) < SDL_JoystickNumAxes(joystick_);
}

bool JoystickDevice::SetRange(std::uint32_t offset, std::int32_t minimum, std::int32_t maximum) {
    // A strict minimum < maximum keeps ScaleAxis's centre inside the range.
    if (acquired_ || !HasAxis(offset) || minimum >= maximum) return false;
    axes_[offset / 4].minimum = minimum;
    axes_[offset / 4].maximum = maximum;
    return true;
}

bool JoystickDevice::SetDeadZone(std::uint32_t offset, std::uint32_t deadZone) {
    // 10000 covers the whole half range, so every reading maps to the centre.
    if (acquired_ || !HasAxis(offset) || deadZone > 10000) return false;
    axes_[offset / 4].deadZone = deadZone;
    return true;
}

bool JoystickDevice::Acquire() {
    if (acquired_) return true;
    if (!formatSet_ || !SDL_JoystickGetAttached(joystick_)) return false;
    if (Foreground()) {
        RefreshEvents();  // a focus change still queued decides
        if (!IsWindow(window_) || WindowFocusLost(window_)) return false;
    }
    acquired_ = true;
    return true;
}

void JoystickDevice::Unacquire() {
    if (!acquired_) return;
    StopAllEffects();  // an exclusive device lets its effects go with it
    acquired_ = false;
}

// Fails, and drops acquisition, when a foreground window is gone or the joystick is detached;
// otherwise replaces the cached state in full.
bool JoystickDevice::Poll() {
    RefreshEvents();  // focus changes
    if (acquired_ && Foreground() && !IsWindow(window_)) acquired_ = false;
    if (!acquired_) return false;
    // Needed because joystick events are ignored; without it SDL's axis and button values would
    // not move.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick_)) {
        acquired_ = false;
        return false;
    }
    JoystickState s;
    // SDL axis i fills these fields in order, so SDL axes 6 and 7 are the sliders; slots past the
    // device's axis count keep their JoystickState defaults.
    std::int32_t* axisFields[kMaxAxes] = {&s.lX, &s.lY, &s.lZ, &s.lRx, &s.lRy, &s.lRz, &s.sliders[0], &s.sliders[1]};
    const int axes = std::min(SDL_JoystickNumAxes(joystick_), kMaxAxes);
    for (int i = 0; i < axes; ++i)
        *axisFields[i] = ScaleAxis(SDL_JoystickGetAxis(joystick_, i), axes_[i].minimum, axes_[i].maximum, axes_[i].deadZone);
    const int hats = SDL_JoystickNumHats(joystick_);
    for (int i = 0; i < kMaxPovs; ++i)
        s.pov[i] = i < hats ? PovFromHat(SDL_JoystickGetHat(joystick_, i), kPovCentred) : kPovCentred;
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
    for (int i = 0; i < buttons; ++i) s.buttons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
    state_ = s;
    return true;
}

// Copies the last Poll result and reads nothing new; before any Poll it is a default
// JoystickState.
bool JoystickDevice::GetDeviceState(std::uint32_t size, void* data) {
    if (!acquired_ || data == nullptr || size != sizeof(JoystickState)) return false;
    std::memcpy(data, &state_, sizeof state_);
    return true;
}

// haptic_ is only kept for constant-effect devices, so any other device needs rumble.
bool JoystickDevice::CanPlayForce() const { return haptic_ != nullptr || SDL_JoystickHasRumble(joystick_); }

bool JoystickDevice::GetCapabilities(DeviceCaps& caps) {
    if (caps.size != sizeof(DeviceCaps)) return false;
    caps = DeviceCaps{};
    caps.devType = 4;  // a joystick
    if (SDL_JoystickGetAttached(joystick_)) caps.flags |= kDidcAttached;
    if (CanPlayForce()) caps.flags |= kDidcForceFeedback;
    // Counts are clamped to what the state and the axis offsets can hold.
    caps.axes = static_cast<std::uint32_t>(std::clamp(SDL_JoystickNumAxes(joystick_), 0, kMaxAxes));
    caps.buttons = static_cast<std::uint32_t>(std::clamp(SDL_JoystickNumButtons(joystick_), 0, kMaxButtons));
    caps.povs = static_cast<std::uint32_t>(std::clamp(SDL_JoystickNumHats(joystick_), 0, kMaxPovs));
    return true;
}

void JoystickDevice::StopAllEffects() {
    for (ForceEffect* e : effects_) e->Stop();
}

bool JoystickDevice::SendForceFeedbackCommand(std::uint32_t command) {
    if (!acquired_ || !Exclusive() || !CanPlayForce()) return false;
    // Only reset and stop-all are accepted, and both just stop every effect.
    if (command != kFfCommandReset && command != kFfCommandStopAll) return false;
    StopAllEffects();
    return true;
}

std::unique_ptr<ForceEffect> JoystickDevice::CreateEffect(const ConstantForceDescription& description) {
    // The description's size field must be 52, one or two axes, each an offset HasAxis accepts.
    if (!CanPlayForce() || description.size != 52) return nullptr;
    if (description.axisCount < 1 || description.axisCount > 2) return nullptr;
    for (std::uint32_t i = 0; i < description.axisCount; ++i)
        if (!HasAxis(description.axes[i])) return nullptr;
    return std::unique_ptr<ForceEffect>(new ForceEffect(this, description));
}

// --- enumeration -----------------------------------------------------------------

bool EnumJoysticks(DirectInput& /*directInput*/, bool (*callback)(const JoystickInstance&, void*), void* context) {
    // A callback returning false ends the loop, yet the call still returns true.
    if (!callback || !EnsureJoystickSystem()) return false;
    SDL_JoystickUpdate();  // devices attached since the last look
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        JoystickInstance instance;
        instance.instanceId = SDL_JoystickGetDeviceInstanceID(i);
        const char* name = SDL_JoystickNameForIndex(i);
        // SDL knows one name per device: it serves as instance and product name.
        instance.instanceName = name ? name : "";
        instance.productName = instance.instanceName;
        if (!callback(instance, context)) break;
    }
    return true;
}

std::unique_ptr<JoystickDevice> CreateJoystickDevice(DirectInput& /*directInput*/, const JoystickInstance& instance) {
    if (!EnsureJoystickSystem()) return nullptr;
    // The instance id is resolved to its current index; a detached joystick gives null.
    const int index = DeviceIndex(instance.instanceId);
    if (index < 0) return nullptr;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return nullptr;
    std::unique_ptr<JoystickDevice> d(new JoystickDevice);
    d->joystick_ = j;
    d->instanceId_ = instance.instanceId;
    d->productName_ = instance.productName;
    // A haptic handle is only kept when it offers constant effects; otherwise it is closed and
    // Start falls back on rumble.
    if (EnsureHaptics() && SDL_JoystickIsHaptic(j) == SDL_TRUE) {
        SDL_Haptic* h = SDL_HapticOpenFromJoystick(j);
        if (h && (SDL_HapticQuery(h) & SDL_HAPTIC_CONSTANT) != 0)
            d->haptic_ = h;
        else if (h)
            SDL_HapticClose(h);
    }
    // Listed so the focus hook reaches this device.
    System().devices.push_back(d.get());
    return d;
}

// --- the multimedia calls ----------------------------------------------------------

std::uint32_t JoyGetNumDevs() {
    if (!EnsureJoystickSystem()) return 0;
    SDL_JoystickUpdate();
    return static_cast<std::uint32_t>(std::max(SDL_NumJoysticks(), 0));
}

std::uint32_t JoyGetDevCaps(std::uint32_t id, JoyCaps& caps) {
    if (!EnsureJoystickSystem()) return kJoyErrParms;
    // Unlike JoyGetNumDevs this takes no fresh SDL_JoystickUpdate, so the count is the one SDL
    // last saw.
    if (id >= static_cast<std::uint32_t>(std::max(SDL_NumJoysticks(), 0))) return kJoyErrParms;
    const char* name = SDL_JoystickNameForIndex(static_cast<int>(id));
    caps = JoyCaps{};
    std::snprintf(caps.productName, sizeof caps.productName, "%s", name ? name : "");
    return kJoyErrNoError;
}

std::uint32_t JoyGetPosEx(std::uint32_t id, JoyInfoEx& info) {
    if (info.size != sizeof(JoyInfoEx)) return kJoyErrParms;
    if (!EnsureJoystickSystem()) return kJoyErrUnplugged;
    SDL_JoystickUpdate();
    SDL_Joystick* j = MultimediaJoystick(id);
    if (!j) return kJoyErrUnplugged;
    // The six multimedia positions take SDL axes 0..5 in this order.
    std::uint32_t* positions[6] = {&info.xPos, &info.yPos, &info.zPos, &info.rPos, &info.uPos, &info.vPos};
    const int axes = SDL_JoystickNumAxes(j);
    // An axis the joystick does not have reads as at rest.
    for (int i = 0; i < 6; ++i) *positions[i] = i < axes ? MultimediaPosition(SDL_JoystickGetAxis(j, i)) : kMultimediaCentre;
    info.buttons = 0;
    info.buttonNumber = 0;
    const int buttons = std::min(SDL_JoystickNumButtons(j), kMaxButtons);
    for (int i = 0; i < buttons; ++i) {
        if (!SDL_JoystickGetButton(j, i)) continue;
        // Bit i for each pressed button i, with buttonNumber counting them: buttons 0 and 2 down
        // give 0b101 and 2.
        info.buttons |= 1u << i;
        ++info.buttonNumber;
    }
    // Only the first hat is reported.
    info.pov = SDL_JoystickNumHats(j) > 0 ? PovFromHat(SDL_JoystickGetHat(j, 0), kJoyPovCentred) : kJoyPovCentred;
    return kJoyErrNoError;
}

}  // namespace corvane::host

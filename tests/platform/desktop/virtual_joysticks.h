// SDL2's virtual joysticks standing in for real devices: attached, moved and
// detached by the test, read by the host layer as any joystick.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing_support {

class VirtualJoystick {
public:
    std::string name;
    int instanceId = -1;
    // What the device's rumble motors were last told, and how often.
    Uint16 lowRumble = 0;
    Uint16 highRumble = 0;
    int rumbleCalls = 0;

    void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(Handle(), axis, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(Handle(), button, down ? 1 : 0); }
    void Hat(int hat, Uint8 value) { SDL_JoystickSetVirtualHat(Handle(), hat, value); }
    // Whether anything (the program, or this test's handle) holds the device open.
    bool OpenAnywhere() const { return SDL_JoystickFromInstanceID(instanceId) != nullptr; }
    // The test's own handle; the values above are set through it.
    SDL_Joystick* Handle() {
        if (!handle_) handle_ = SDL_JoystickOpen(Index());
        return handle_;
    }
    int Index() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) return i;
        return -1;
    }
    void Detach() {
        if (handle_) SDL_JoystickClose(handle_);
        handle_ = nullptr;
        const int index = Index();
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }

    static int SDLCALL Rumble(void* self, Uint16 low, Uint16 high) {
        auto* j = static_cast<VirtualJoystick*>(self);
        j->lowRumble = low;
        j->highRumble = high;
        ++j->rumbleCalls;
        return 0;
    }

private:
    SDL_Joystick* handle_ = nullptr;
};

// The joysticks of one test; all are detached at its end.
class VirtualJoysticks {
public:
    VirtualJoysticks() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    ~VirtualJoysticks() {
        for (auto& j : joysticks_) j->Detach();
        if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualJoysticks(const VirtualJoysticks&) = delete;
    VirtualJoysticks& operator=(const VirtualJoysticks&) = delete;

    // Real devices would change every count the tests expect.
    bool OnlyVirtual() const { return started_ && SDL_NumJoysticks() == static_cast<int>(joysticks_.size()); }

    VirtualJoystick& Attach(const std::string& name, int axes, int buttons, int hats, bool rumble = false) {
        auto j = std::make_unique<VirtualJoystick>();
        j->name = name;
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // a game controller would rest its trigger axes low
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = j->name.c_str();
        desc.userdata = j.get();
        if (rumble) desc.Rumble = &VirtualJoystick::Rumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index >= 0) j->instanceId = SDL_JoystickGetDeviceInstanceID(index);
        joysticks_.push_back(std::move(j));
        return *joysticks_.back();
    }

private:
    bool started_ = false;
    std::vector<std::unique_ptr<VirtualJoystick>> joysticks_;
};

}  // namespace corvane::testing_support

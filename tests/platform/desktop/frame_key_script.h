// Keys typed one frame at a time into a runtime that runs its own frame loop (line
// input). A key pressed and released between two reads of the keyboard is never
// seen, as with a real keyboard, so the script sends its next key event only once
// the frame clock shows a new frame: every step meets the keyboard scan of a frame
// of its own, however fast or slow the frames run.
//
// The steps go out from the input hook on the main thread, where the runtime's
// frame clock is read safely; a helper thread only keeps waking the hook up with
// empty events.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/runtime_state.h"
#include "platform/desktop/host/host_sdl.h"
#include "tests/platform/desktop/input_events.h"

namespace corvane::testing_support {

class FrameKeyScript {
public:
    struct Step {
        SDL_Scancode key;
        bool down;
        const char* text = nullptr;  // what the press types, when it types anything
    };

    FrameKeyScript(host::WindowHandle window, std::vector<Step> steps)
        : window_(window), steps_(std::move(steps)), lastFrame_(runtime.frameTime) {
        static const Uint32 tick = SDL_RegisterEvents(1);
        tickEvent_ = tick;
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            host::AddInputEventHook([](const SDL_Event& e) {
                if (active_ && e.type == active_->tickEvent_) active_->OnTick();
            });
        }
        active_ = this;
        ticker_ = std::thread([this] {
            while (!stop_) {
                SDL_Event e{};
                e.type = tickEvent_;
                SDL_PushEvent(&e);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FrameKeyScript() {
        stop_ = true;
        ticker_.join();
        active_ = nullptr;
    }
    FrameKeyScript(const FrameKeyScript&) = delete;
    FrameKeyScript& operator=(const FrameKeyScript&) = delete;

    bool Done() const { return next_ == steps_.size(); }

    // Helpers for the usual steps: a key typed (down in one frame, up in the next).
    static void Type(std::vector<Step>& steps, SDL_Scancode key, const char* text = nullptr) {
        steps.push_back({key, true, text});
        steps.push_back({key, false});
    }

private:
    void OnTick() {
        if (next_ == steps_.size() || runtime.frameTime == lastFrame_) return;
        lastFrame_ = runtime.frameTime;
        const Step& s = steps_[next_++];
        PushKey(window_, s.key, s.down);
        if (s.text) PushText(window_, s.text);
    }

    static inline FrameKeyScript* active_ = nullptr;
    host::WindowHandle window_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    double lastFrame_;
    Uint32 tickEvent_ = 0;
    std::atomic<bool> stop_{false};
    std::thread ticker_;
};

}  // namespace corvane::testing_support

// Xlib's headers define bare macros (None, Status, Bool, Success, ...): this file is
// compiled on its own, outside the library's unity batches.
#include "platform/handheld/console/sim_x_server.h"

#include <X11/Xlib.h>
#include <time.h>

namespace corvane::console::detail {

namespace {

// A reset takes a few milliseconds; 300 ms covers it on a loaded machine, and a
// display with no server at all costs no more than that before the run says so.
constexpr int kResetWaitMs = 300;
constexpr int kRetryStepMs = 10;

}  // namespace

XServerHold::XServerHold() : connection_(XOpenDisplay(nullptr)) {
    for (int waited = 0; connection_ == nullptr && waited < kResetWaitMs; waited += kRetryStepMs) {
        const timespec step{0, kRetryStepMs * 1'000'000L};
        nanosleep(&step, nullptr);
        connection_ = XOpenDisplay(nullptr);
    }
}

XServerHold::~XServerHold() {
    if (connection_ != nullptr) XCloseDisplay(static_cast<Display*>(connection_));
}

}  // namespace corvane::console::detail

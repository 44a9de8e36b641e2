// Xlib's headers define bare macros (None, Status, Bool, Success, ...): this file is
// compiled on its own, outside the library's unity batches.
#include "platform/handheld/console/sim_x_server.h"

#include <X11/Xlib.h>

namespace corvane::console::detail {

XServerHold::XServerHold() : connection_(XOpenDisplay(nullptr)) {}

XServerHold::~XServerHold() {
    if (connection_ != nullptr) XCloseDisplay(static_cast<Display*>(connection_));
}

}  // namespace corvane::console::detail

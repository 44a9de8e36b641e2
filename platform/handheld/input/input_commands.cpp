// The console's waiting commands: nothing to pump, so the waiting step alone.
#include "platform/input_commands.h"

#include "platform/input_device.h"

namespace corvane {

void WaitForKey() {
    if (!input::Present()) return;
    while (!input::PollTypedKey()) RefreshInputWhileWaiting();
    while (input::PollTypedKey()) {
    }
}

void WaitForMouseButton() {
    if (!input::Present()) return;
    while (input::AnyPointerButton()) RefreshInputWhileWaiting();
    while (!input::AnyPointerButton()) RefreshInputWhileWaiting();
}

}  // namespace corvane

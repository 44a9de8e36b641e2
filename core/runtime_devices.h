// The input object, the sound device and the sound slots are classes of each
// program's own platform layer. Both programs make and release them in one order;
// each platform instantiates these with its classes.
#pragma once

#include "core/runtime_state.h"

namespace corvane {

template <class Input, class Device, class Slot>
void CreateRuntimeDevices(Input*& input, Device*& device, Slot*& slots) {
    input = new Input;
    device = new Device;
    slots = new Slot[kSoundSlotCount];
}

// Each release is guarded by its pointer (safe after a partial start-up, and again);
// the slots go from the last to the first.
template <class Input, class Device, class Slot>
void ReleaseRuntimeDevices(Input*& input, Device*& device, Slot*& slots) {
    if (input) {
        delete input;
        input = nullptr;
    }
    if (slots) {
        for (int i = kSoundSlotCount - 1; i >= 0; --i) slots[i].Release();
        delete[] slots;
        slots = nullptr;
    }
    if (device) {
        device->Close();
        delete device;
        device = nullptr;
    }
}

}  // namespace corvane

/*
 * Reads the GLINTMAZE_FAULTS environment variable once into a HostFaults value and hands out that
 * one shared instance, which tests may then change in place. Items in the comma list that match no
 * switch are ignored.
 */
#include "platform/desktop/host/host_faults.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace corvane::host {

namespace {

HostFaults FromEnvironment() {
    HostFaults f;
    const char* env = std::getenv("GLINTMAZE_FAULTS");
    if (!env) return f;
    std::string list = env;
    size_t start = 0;
    // The loop runs while start <= size so that an empty list or a trailing comma still visits one
    // empty item, which matches nothing. Example: "nofbo,maxsamples=4" sets noFramebufferObjects
    // and sets maxMultisamples to 4.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        // For "maxsamples=N", atoi reads N from just after the 11-character prefix, and text that
        // is not a number gives 0.
        if (item == "nodirectinput") f.noDirectInput = true;
        else if (item == "nofbo") f.noFramebufferObjects = true;
        else if (item == "nomultisample") f.noMultisample = true;
        else if (item == "nodisplaymode") f.displayModeRefused = true;
        else if (item == "nodisplaydepth") f.displayDepthRefused = true;
        else if (item == "noaudio") f.noAudioDevice = true;
        else if (item == "nowindowclass") f.noWindowClass = true;
        else if (item == "nowindow") f.noWindow = true;
        else if (item == "debugger") f.fakeDebugger = true;
        else if (item == "softwaregl") f.softwareRenderer = true;
        else if (item.rfind("maxsamples=", 0) == 0) f.maxMultisamples = std::atoi(item.c_str() + 11);
        // After the last item, end equals size, so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return f;
}

}  // namespace

HostFaults& Faults() {
    // A function-local static, so the environment is read on the first call only and later changes
    // to GLINTMAZE_FAULTS are not seen.
    static HostFaults faults = FromEnvironment();
    return faults;
}

}  // namespace corvane::host

#include "platform/host_system.h"

#include "platform/handheld/console/console_sim.h"

namespace corvane::host {

// Extracted container entries go to the console's memory card; the simulator
// names the folder that stands for it (on the console it is the path itself).
std::string TempPath() {
    std::string path = console::HostPath("/mnt/sd/");
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace corvane::host

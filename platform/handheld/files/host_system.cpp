#include "platform/host_system.h"

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/console_sim.h"

namespace corvane::host {

// Extracted container entries go to the console's memory card; the simulator
// names the folder that stands for it (on the console it is the path itself).
std::string TempPath() {
    std::string path = console::HostPath("/mnt/sd/");
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The memory card may be pulled at any time: written files go to it at once.
void FlushFileSystem() { console::RunShell("sync"); }

}  // namespace corvane::host

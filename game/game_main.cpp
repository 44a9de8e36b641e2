// The game's main program.
//
// For now the frame loop alone: every pass ends one frame, which keeps the window's
// messages flowing, presents at the project's frame rate and ends the program on
// Escape, Alt+F4 or a closed window.
#include "core/frame_end.h"
#include "core/runtime_start.h"

namespace corvane {

void RunGameMainProgram() {
    for (;;) EndFrame();
}

}  // namespace corvane

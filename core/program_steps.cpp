// Core calls the program through these installed steps, never by a name that a
// layer above it defines.
#include "core/program_steps.h"

#include <cstdio>
#include <cstdlib>

#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_string.h"

namespace corvane {

namespace {

ProgramEndStep installedProgramEnd = nullptr;
FrameEndStep installedFrameEnd = nullptr;
NumberTextForm installedNumberTextForm = &WriteStandardNumberText;

}  // namespace

void InstallProgramEnd(ProgramEndStep step) { installedProgramEnd = step; }
void InstallFrameEnd(FrameEndStep step) { installedFrameEnd = step; }
void InstallNumberTextForm(NumberTextForm form) { installedNumberTextForm = form; }

void EndProgram() {
    if (installedProgramEnd) installedProgramEnd();
    std::fflush(nullptr);
    std::exit(0);
}

void EndFrame() {
    if (installedFrameEnd) installedFrameEnd();
}

std::uint32_t WriteNumberText(double value, char* out) noexcept { return installedNumberTextForm(value, out); }

}  // namespace corvane

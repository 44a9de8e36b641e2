// The steps of core's values and commands that only the program they run in can
// take: ending the program, ending a frame, and writing a number as text. Core links
// alone: the layers above it install their steps (the program layer its frame end,
// each platform its program end and number form), and a program made of core alone
// runs with the defaults.
#pragma once

#include <cstdint>

namespace corvane {

// Ends the process; never returns.
using ProgramEndStep = void (*)();
using FrameEndStep = void (*)();
using NumberTextForm = std::uint32_t (*)(double value, char* out) noexcept;

// The step EndProgram takes. Until one is installed, EndProgram flushes the output
// and exits with status 0.
void InstallProgramEnd(ProgramEndStep step);
// The step EndFrame takes. Until one is installed, a frame end does nothing.
void InstallFrameEnd(FrameEndStep step);
// The form WriteNumberText writes. Until one is installed, WriteStandardNumberText.
void InstallNumberTextForm(NumberTextForm form);

}  // namespace corvane

// The program's life as each program's platform layer shapes it. Start-up, the frame
// end, the screen-mode change and the shutdown are one sequence for both programs
// (core/ and gfx2d/); these are the steps in which the two programs really differ,
// each defined once by each platform layer.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane::platform {

// Start-up, before the renderer exists: the desktop deletes the last run's
// diagnostics file; the handheld registers the program end as an exit handler.
void PrepareStartUp();
// Start-up, once the renderer has tried to make its display (`created`): answers
// whether start-up goes on. The desktop ends the program without a window, then
// takes the window as the main window and gives it `title`; the handheld goes on
// exactly when the display was made.
bool AcceptDisplay(bool created, const char* title);
// Makes the input object, the sound device and the 256 sound slots: one body for
// both programs over their own classes (platform/runtime_devices.inc).
void CreateDevices();
// The random generator's seed: the desktop's raw millisecond clock, the handheld's
// time of day folded to 32 bits.
std::uint32_t StartUpSeed();
// Opens input and sound: on the desktop for the main window, with the exclusive
// mouse setting; on the handheld the buttons and the touch screen.
void OpenDevices();
// Makes the program's folder the current directory and answers it.
RuntimeString EnterProgramFolder();
// The last step of start-up, after the timers are reset: the desktop clears the
// cursor, hides the window when `showFlag` is 0 and sets the pointer mode; the
// handheld sets the pointer-visible flag.
void FinishStartUp(std::int32_t showFlag);

// Frame end, first step: the desktop raises its window in a debug run.
void ShowWindowInDebugRun();
// Frame end: the desktop stands still while its window is inactive (and may end the
// program there); the handheld has no window and never waits.
void WaitWhilePaused();
// Frame end: polls the keyboard or buttons and marks the mouse for re-reading;
// answers whether the keys held end the program (the desktop: Escape while enabled,
// left Alt with F4; the handheld: both volume buttons while Escape is enabled).
bool PollFrameInput();
// Frame end: the desktop restarts looping music; the handheld has nothing to do.
void KeepMusicLooping();
// Frame end, after the present: each frame starts from the same drawing state, with
// background 0 drawn (OpenGL state on the desktop, the pixel writer on the handheld).
void ResetDrawingState();
// After a screen-mode change: the desktop hands a new window to everything that
// names the main window; the handheld keeps its one display.
void FollowDisplayWindow();
// Sleeps `milliseconds`.
void SleepFor(std::uint32_t milliseconds);

// Shutdown, first step: stops the music (the handheld first prints "shutdown").
void BeginShutdown();
// Shutdown: releases the input object, the sound slots and the sound device (one
// body, platform/runtime_devices.inc).
void ReleaseDevices();
// Shutdown, last step: the desktop destroys its main window; the handheld has none.
void CloseMainWindow();

}  // namespace corvane::platform

// The frame end as core's commands see it, and the frame values kept in the runtime
// state: the Escape switch and the frame duration.
#pragma once

namespace corvane {

// Ends one frame through the frame end the program layer installed
// (program/frame_end.h): records the frame times, holds while the window is
// inactive, ends the program on the keys that end it (Escape while enabled, or
// Alt+F4; both volume buttons on the handheld), pumps the messages, presents and
// waits for the next frame time, and resets the drawing state for the next frame.
void EndFrame();
void SetEscapeEndsProgram(double flag);
// Milliseconds from the previous frame end to the last one; 1.0 before any.
double FrameDuration();

}  // namespace corvane

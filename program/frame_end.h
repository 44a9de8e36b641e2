// The frame end and the timers: the step EndFrame (core/frame_end.h) takes, the
// millisecond timer and the sleep command.
#pragma once

namespace corvane {

// The frame end's steps, in their order; installed as core's frame end.
void EndProgramFrame();
// Milliseconds since the end of start-up.
double ElapsedMilliseconds();
void SleepMilliseconds(double milliseconds);

}  // namespace corvane

// The frame end and the commands around the frame: frame timing, the Escape switch,
// the screen mode, the millisecond timer and the sleep command.
#pragma once

namespace corvane {

// Ends one frame: records the frame times, holds while the window is inactive, ends
// the program on the keys that end it (Escape while enabled, or Alt+F4; both volume
// buttons on the handheld), pumps the messages, presents and waits for the next frame
// time, and resets the drawing state for the next frame.
void EndFrame();
void SetEscapeEndsProgram(double flag);
// Changes the display mode, then lets it settle over five presented frames.
void SetScreenMode(double width, double height, double fullScreen);
// Frames per second; 0 or less gives 2 ms frames.
void SetFrameRateLimit(double framesPerSecond);
// Milliseconds from the previous frame end to the last one; 1.0 before any.
double FrameDuration();
// Milliseconds since the end of start-up.
double ElapsedMilliseconds();
void SleepMilliseconds(double milliseconds);
double IsFullScreen();

}  // namespace corvane

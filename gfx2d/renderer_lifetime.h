// The renderer's part in the program's life: its making at start-up with the
// "Loading..." frame, the present of every frame end, its release at shutdown, and
// the commands that change the display mode.
#pragma once

namespace corvane {

// Makes the renderer and its display from the project settings; false when the
// display could not be made (the renderer exists either way).
bool CreateRendererAndDisplay();
// Start-up: full-screen or windowed mode, from the project settings.
void ApplyStartUpWindowMode();
// Start-up: clears and presents the screen, loads the default font (the built-in
// font when "smalfont.bmp" is missing) and draws "Loading..." centred.
void ShowLoadingText();
// Frame end: pumps the messages, presents the frame and waits for the next frame
// time; false when the window is gone.
bool PresentFrame();
void ReleaseRenderer();

// Changes the display mode, then lets it settle over five presented frames.
void SetScreenMode(double width, double height, double fullScreen);
// Frames per second; 0 or less gives 2 ms frames.
void SetFrameRateLimit(double framesPerSecond);
double IsFullScreen();

}  // namespace corvane

// What only the desktop's OpenGL renderer has beside the renderer object: the
// polygon buffer, the window procedure, the frame clock, the pixel-format and
// extension queries, and the extension entry points the 3D drawing calls through.
#pragma once

#include <cstdint>

#include "core/grow_array.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_types.h"

namespace corvane {

// The polygon being built (one per program), and sprite A of the last texture
// binding (-1 = none; 0 or more: polygons and text carry texture coordinates).
extern GrowArray<PolygonVertex> PolygonBuffer;
extern std::int32_t lastBoundSprite;
// Empties the polygon buffer (no storage, growth step 128, initial capacity 512).
void InitPolygonBuffer();
// Empties the buffer that captures use on a frame buffer without alpha (run at exit).
void FreeCaptureBuffer();

// The window procedure of the main window.
std::intptr_t MainWindowProc(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
// Sets the frame clock's source: the performance counter when the machine has one.
void InitPerformanceClock();

// Whole-word search in the platform's extension list (or GL_EXTENSIONS without one).
std::int32_t IsWglExtensionSupported(const char* name);
// The multisample pixel format for `samples`, halving the count until the driver
// offers one; 0 = none.
std::int32_t ChooseMultisamplePixelFormat(std::int32_t samples);

// The window placements of other top-level windows, saved before a full-screen switch.
void SaveOtherWindowPlacements();
void RestoreOtherWindowPlacements();

// The OpenGL extension entry points the 3D engine calls through; null until loaded.
struct GlExtensionEntryPoints {
    void* glActiveTextureARB = nullptr;
    void* glMultiTexCoord2fARB = nullptr;
    void* glClientActiveTextureARB = nullptr;
    void* glGenBuffersARB = nullptr;
    void* glBindBufferARB = nullptr;
    void* glBufferDataARB = nullptr;
    void* glDeleteBuffersARB = nullptr;
    void* glMapBufferARB = nullptr;
    void* glUnmapBufferARB = nullptr;
    void* glGetBufferParameterivARB = nullptr;
    void* glCreateProgramObjectARB = nullptr;
    void* glDeleteObjectARB = nullptr;
    void* glCreateShaderObjectARB = nullptr;
    void* glShaderSourceARB = nullptr;
    void* glCompileShaderARB = nullptr;
    void* glGetObjectParameterivARB = nullptr;
    void* glAttachObjectARB = nullptr;
    void* glGetInfoLogARB = nullptr;
    void* glLinkProgramARB = nullptr;
    void* glUseProgramObjectARB = nullptr;
    void* glGetUniformLocationARB = nullptr;
    void* glUniform1fARB = nullptr;
    void* glUniform1iARB = nullptr;
};
extern GlExtensionEntryPoints glExtensions;

}  // namespace corvane

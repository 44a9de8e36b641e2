// OpenGL contexts of the desktop host layer (SDL2 + Mesa, compatibility profile).
//
// Stands in for WGL: one context can be made current on later windows (textures
// survive a window re-creation), multisample formats are probed for real, and the
// entry-point lookup is strict: GLX hands out a stub for any name, so a function
// counts as offered only when the context's core version or an advertised
// extension provides it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/host/host_types.h"

namespace corvane::host {

using GlContext = std::uint32_t;
inline constexpr GlContext kNoContext = 0;

GlContext CreateContext(WindowHandle window);
// Makes `context` current on `window`; kNoContext releases the current one.
bool MakeCurrent(WindowHandle window, GlContext context);
void DeleteContext(GlContext context);
GlContext CurrentContext();
void SwapBuffers(WindowHandle window);

// The platform's own extension list, as wglGetExtensionsStringARB gives it: the
// WGL names of what the display offers ("WGL_ARB_multisample", ...). Empty when
// there is no such list.
std::string PlatformExtensionString();

// Attribute names of the multisample pixel-format request, with the WGL values.
inline constexpr int kWglDrawToWindow = 0x2001;
inline constexpr int kWglAcceleration = 0x2003;
inline constexpr int kWglSupportOpenGl = 0x2010;
inline constexpr int kWglDoubleBuffer = 0x2011;
inline constexpr int kWglColorBits = 0x2014;
inline constexpr int kWglAlphaBits = 0x201B;
inline constexpr int kWglDepthBits = 0x2022;
inline constexpr int kWglStencilBits = 0x2023;
inline constexpr int kWglFullAcceleration = 0x2027;
inline constexpr int kWglSampleBuffers = 0x2041;
inline constexpr int kWglSamples = 0x2042;

// wglChoosePixelFormatARB: finds at most one format for the zero-terminated
// attribute list. The format index answered is the sample count, which
// CreateWindow takes. Every sample count asked for is recorded (tests).
bool ChoosePixelFormatArb(const int* intAttributes, int& format, int& count);
std::vector<int>& MultisampleRequestLog();

// DescribePixelFormat: the flags of the format a window uses.
inline constexpr std::uint32_t kPfdGenericFormat = 0x40;
struct PixelFormatInfo {
    std::uint32_t flags = 0;
    int samples = 0;
};
bool DescribePixelFormat(WindowHandle window, PixelFormatInfo& info);

// glGetString(GL_RENDERER) of the current context, and whether it is a software one
// (Mesa's llvmpipe, softpipe and swrast).
std::string RendererName();
bool IsSoftwareRendererName(const std::string& renderer);

// Strict entry-point lookup: null unless the current context offers the function.
void* GetProcAddress(const char* name);
bool EntryPointOffered(const char* name);

}  // namespace corvane::host

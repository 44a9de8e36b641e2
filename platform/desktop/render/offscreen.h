// Off-screen targets: drawing into a sprite through an EXT framebuffer object, or,
// where the driver has none, by the copy method on the screen's top-left corner.
#pragma once

#include <SDL_opengl.h>

#include <cstdint>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"

namespace corvane {

// The framebuffer-object entry points; null where the driver does not offer them.
struct FramebufferEntryPoints {
    PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
    PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
};

// The entry points for the current context. Loaded by LoadFramebufferEntryPoints, and
// again by the operations below whenever the current context is not the one they
// were loaded for.
const FramebufferEntryPoints& FramebufferFunctions();
// Fetches the ten entry points for the current context (all null under the
// "nofbo" fault switch).
void LoadFramebufferEntryPoints();

// A framebuffer object of w x h with a depth renderbuffer and `texture` as its
// colour attachment. 1 when it is complete; 0 (the target holds none, and uses the
// copy method) when the functions are missing or the driver rejects it.
std::uint8_t CreateFramebuffer(TargetFramebuffer& target, std::uint32_t texture, std::int32_t w, std::int32_t h);
// Deletes the target's framebuffer object; the record becomes zero.
void ReleaseFramebuffer(TargetFramebuffer& target);
// Binds the target's framebuffer with `texture` attached. 0 when it has none.
std::uint8_t AttachFramebuffer(TargetFramebuffer& target, std::uint32_t texture);
// Binds the window's framebuffer again. 0 when the target has none.
std::uint8_t DetachFramebuffer(TargetFramebuffer& target);

}  // namespace corvane

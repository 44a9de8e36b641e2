#include "platform/desktop/render/offscreen.h"

#include <algorithm>

#include "platform/desktop/render/texture_upload.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_gl.h"

namespace corvane {

namespace {

FramebufferEntryPoints entryPoints;
host::GlContext entryPointsContext = host::kNoContext;

// Entry points belong to a context: a new context (a multisample re-creation)
// gets its own.
const FramebufferEntryPoints& Functions() {
    if (entryPointsContext != host::CurrentContext()) LoadFramebufferEntryPoints();
    return entryPoints;
}

bool HoldsFramebuffer(const TargetFramebuffer& t) { return t.width != 0 && t.height != 0; }

template <typename F>
void Fetch(F& slot, const char* name) {
    slot = reinterpret_cast<F>(host::GetProcAddress(name));
}

// The largest side a target's picture may have: the driver's limit, within what the
// slot's 16-bit sizes hold.
std::int32_t LargestTargetSide() { return std::min(MaxTextureSize(), 16384); }

}  // namespace

const FramebufferEntryPoints& FramebufferFunctions() { return Functions(); }

void LoadFramebufferEntryPoints() {
    entryPoints = FramebufferEntryPoints{};
    entryPointsContext = host::CurrentContext();
    if (host::Faults().noFramebufferObjects) return;
    FramebufferEntryPoints& e = entryPoints;
    Fetch(e.glBindRenderbufferEXT, "glBindRenderbufferEXT");
    Fetch(e.glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    Fetch(e.glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    Fetch(e.glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    Fetch(e.glBindFramebufferEXT, "glBindFramebufferEXT");
    Fetch(e.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    Fetch(e.glGenFramebuffersEXT, "glGenFramebuffersEXT");
    Fetch(e.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    Fetch(e.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    Fetch(e.glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
}

void ReleaseFramebuffer(TargetFramebuffer& t) {
    if (!HoldsFramebuffer(t)) return;
    const FramebufferEntryPoints& f = Functions();
    if (!f.glDeleteFramebuffersEXT || !f.glDeleteRenderbuffersEXT) return;
    f.glDeleteFramebuffersEXT(1, &t.framebuffer);
    f.glDeleteRenderbuffersEXT(1, &t.depthRenderbuffer);
    t = TargetFramebuffer{};
}

std::uint8_t CreateFramebuffer(TargetFramebuffer& t, std::uint32_t texture, std::int32_t w, std::int32_t h) {
    ReleaseFramebuffer(t);
    // Without a picture to draw into, a framebuffer would swallow the drawing.
    if (texture == 0) return 0;
    const FramebufferEntryPoints& f = Functions();
    if (!f.glGenFramebuffersEXT || !f.glGenRenderbuffersEXT || !f.glBindRenderbufferEXT ||
        !f.glRenderbufferStorageEXT || !f.glCheckFramebufferStatusEXT || !f.glBindFramebufferEXT ||
        !f.glFramebufferTexture2DEXT || !f.glFramebufferRenderbufferEXT || !f.glDeleteFramebuffersEXT ||
        !f.glDeleteRenderbuffersEXT)
        return 0;
    GLuint framebuffer = 0, depth = 0;
    f.glGenFramebuffersEXT(1, &framebuffer);
    f.glGenRenderbuffersEXT(1, &depth);
    f.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    f.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, w, h);

    // Completeness is a property of the attached framebuffer: check it with the
    // attachments in place, then return to whatever was being drawn into.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    f.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    f.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    const GLenum status = f.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    f.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    if (status != GL_FRAMEBUFFER_COMPLETE_EXT || w == 0 || h == 0) {
        f.glDeleteFramebuffersEXT(1, &framebuffer);
        f.glDeleteRenderbuffersEXT(1, &depth);
        return 0;
    }
    t.framebuffer = framebuffer;
    t.depthRenderbuffer = depth;
    t.width = w;
    t.height = h;
    return 1;
}

std::uint8_t AttachFramebuffer(TargetFramebuffer& t, std::uint32_t texture) {
    const FramebufferEntryPoints& f = Functions();
    if (!HoldsFramebuffer(t) || !f.glBindFramebufferEXT || !f.glBindRenderbufferEXT ||
        !f.glFramebufferTexture2DEXT || !f.glFramebufferRenderbufferEXT)
        return 0;
    f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer);
    f.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthRenderbuffer);
    f.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    f.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                   t.depthRenderbuffer);
    return 1;
}

std::uint8_t DetachFramebuffer(TargetFramebuffer& t) {
    const FramebufferEntryPoints& f = Functions();
    if (!HoldsFramebuffer(t) || !f.glBindFramebufferEXT || !f.glBindRenderbufferEXT) return 0;
    f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    f.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return 1;
}

bool DrawingIntoFramebuffer(const OpenGLHalcyon& r) {
    if (r.currentTarget < 0 || r.currentTarget >= kOffscreenTargetCount) return false;
    return HoldsFramebuffer(r.backend->framebuffers[r.currentTarget]) && Functions().glBindFramebufferEXT != nullptr;
}

void OpenGLHalcyon::CreateOffscreen(std::int32_t t, std::int32_t s, std::int32_t w, std::int32_t h) {
    if (static_cast<std::uint32_t>(t) >= static_cast<std::uint32_t>(kOffscreenTargetCount)) return;
    if (s < 0 || s >= kSpriteCount) return;
    const std::int32_t largest = LargestTargetSide();
    if (largest < 2) return;  // no context: nothing can hold the picture
    // Sizes outside what a texture holds are brought into range, not trusted.
    w = std::clamp(w, 0, largest);
    h = std::clamp(h, 0, largest);
    // A target being drawn into is left first, so that its drawing is kept and the
    // new framebuffer does not replace one that is bound.
    if (t == currentTarget) EndOffscreen();

    const std::int32_t tw = TextureSideFor(w);
    const std::int32_t th = TextureSideFor(h);
    FreeSprite(s);
    RgbaImage clear;
    if (!PrepareRgbaImage(clear, tw, th)) return;
    SpriteSlot& slot = sprites[s];
    UploadTexture(clear, 0, 0, tw, th, slot.texture, nullptr, 0, 0);
    slot.imageWidth = static_cast<std::int16_t>(w);
    slot.imageHeight = static_cast<std::int16_t>(h);
    slot.textureWidth = static_cast<std::int16_t>(tw);
    slot.textureHeight = static_cast<std::int16_t>(th);
    CreateFramebuffer(backend->framebuffers[t], slot.texture, tw, th);
    targets[t].sprite = s;
}

void OpenGLHalcyon::SelectOffscreen(std::int32_t t) {
    if (static_cast<std::uint32_t>(t) >= static_cast<std::uint32_t>(kOffscreenTargetCount)) return;
    if (currentTarget != -1) EndOffscreen();
    currentTarget = t;
    TargetFramebuffer& framebuffer = backend->framebuffers[t];
    const std::int32_t s = targets[t].sprite;
    std::int32_t w = 0, h = 0;
    SpriteDimensions(s, w, h);
    const std::uint32_t texture = (s >= 0 && s < kSpriteCount) ? sprites[s].texture : 0;
    if (DrawingIntoFramebuffer(*this)) {
        AttachFramebuffer(framebuffer, texture);
        SetViewport2D(0, 0, w, h);
        glViewport(0, 0, w, h);  // the framebuffer's own lower-left corner
        return;
    }
    // Copy method: the screen's top-left corner is saved, then shows the target's
    // picture to draw over.
    SetViewport2D(0, 0, w, h);
    CaptureSprite(kSavedScreenSprite, 0, 0, w, h);
    FillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), spriteColourKey);
    DrawSpriteAt(s, 0, 0);
}

void OpenGLHalcyon::EndOffscreen() {
    if (currentTarget >= 0 && currentTarget < kOffscreenTargetCount &&
        host::CurrentContext() != host::kNoContext) {
        const std::int32_t s = targets[currentTarget].sprite;
        if (DrawingIntoFramebuffer(*this)) {
            DetachFramebuffer(backend->framebuffers[currentTarget]);
        } else if (s >= 0 && s < kSpriteCount) {
            const SpriteSlot& slot = sprites[s];
            CaptureSprite(s, 0, 0, slot.imageWidth, slot.imageHeight);
            // The target's viewport ends at the picture size: the band up to the
            // texture size is blackened on the whole screen.
            SetViewport2D(0, 0, 0, 0);
            FillRectangle(0, 0, static_cast<float>(slot.textureWidth), static_cast<float>(slot.textureHeight), 0);
            DrawSpriteAt(kSavedScreenSprite, 0, 0);
        }
    }
    SetViewport2D(0, 0, 0, 0);
    currentTarget = -1;
}

}  // namespace corvane

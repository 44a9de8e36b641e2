// Untextured points, lines and rectangles; reading pixels back; screen rectangles
// captured into sprites; screens and sprites saved to files.
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "core/convert.h"
#include "gfx2d/image_writer.h"
#include "platform/desktop/render/offscreen.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "gfx2d/rgba_image.h"
#include "platform/desktop/render/sprite_draw.h"
#include "platform/desktop/render/texture_upload.h"
#include "platform/desktop/host/host_gl.h"

namespace corvane {

namespace {

// Used by captures when the frame buffer has no alpha channel; lives to program exit.
RgbaImage captureBuffer;
bool captureBufferRegistered = false;

// Rows without padding, so that width x height x bytes-per-pixel holds them exactly.
void SetPackState() {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

// Whether a read of w x h at (x, y) (lower-left, buffer rows) meets a buffer of
// bw x bh at all. Reads that do not are left out: the driver's own clipping adds
// the size to the corner and cannot be trusted near the ends of the int range.
bool ReadMeets(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t bw, std::int64_t bh) {
    return x < bw && x + w > 0 && y < bh && y + h > 0 && x >= std::numeric_limits<GLint>::min() &&
           y >= std::numeric_limits<GLint>::min();
}

}  // namespace

void FreeCaptureBuffer() { EmptyRgbaImage(captureBuffer); }

namespace {

// The height that turns a top-left row into a row of the buffer being read: the
// current target's picture while it draws through a framebuffer object, else the
// screen's.
std::int32_t ReadSurfaceHeight(const OpenGLHalcyon& r) {
    if (DrawingIntoFramebuffer(r)) {
        const std::int32_t s = r.targets[r.currentTarget].sprite;
        return (s >= 0 && s < kSpriteCount) ? r.sprites[s].imageHeight : 0;
    }
    return r.height;
}

std::int32_t ReadSurfaceWidth(const OpenGLHalcyon& r) {
    if (DrawingIntoFramebuffer(r)) {
        const std::int32_t s = r.targets[r.currentTarget].sprite;
        return (s >= 0 && s < kSpriteCount) ? r.sprites[s].imageWidth : 0;
    }
    return r.width;
}

// Selects the buffer that drawing lands in for glReadPixels.
void SelectReadBuffer(const OpenGLHalcyon& r) {
    glReadBuffer(DrawingIntoFramebuffer(r) ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK);
}

// The alpha of a primitive: 0 in the colour key, else the draw alpha.
GLubyte PrimitiveAlpha(const OpenGLHalcyon& r, std::uint32_t colour) {
    if (colour == r.spriteColourKey) return 0;
    return static_cast<GLubyte>(TruncToInt32(static_cast<double>(r.drawAlpha * 255.0f)) & 0xFF);
}

// Every vertex moves 0.375 pixel right and down, so that integer coordinates hit
// pixel centres.
void BeginPrimitive(OpenGLHalcyon& r, std::uint32_t colour) {
    glDisable(GL_ALPHA_TEST);
    glColor4ub(static_cast<GLubyte>(colour & 0xFF), static_cast<GLubyte>((colour >> 8) & 0xFF),
               static_cast<GLubyte>((colour >> 16) & 0xFF), PrimitiveAlpha(r, colour));
    r.BindTextures(-1, -1, 0, nullptr);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glTranslatef(0.375f, 0.375f, 0);
    glMatrixMode(GL_MODELVIEW);
}

void EndPrimitive(const OpenGLHalcyon& r) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, r.drawAlpha);
    glEnable(GL_ALPHA_TEST);
}

}  // namespace

void OpenGLHalcyon::PlotPixel(float x, float y, std::uint32_t colour) {
    BeginPrimitive(*this, colour);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
    EndPrimitive(*this);
}

void OpenGLHalcyon::StrokeLine(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    BeginPrimitive(*this, colour);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    // A line leaves out its last pixel: the end point is always set.
    glBegin(GL_POINTS);
    glVertex2f(x2, y2);
    glEnd();
    EndPrimitive(*this);
}

void OpenGLHalcyon::FillRectangle(float x, float y, float w, float h, std::uint32_t colour) {
    FlipNegativeRectangle(x, y, w, h);
    BeginPrimitive(*this, colour);
    const QuadCorner q[4] = {{x, y + h, 0, 0}, {x + w, y + h, 0, 0}, {x + w, y, 0, 0}, {x, y, 0, 0}};
    DrawTexturedQuad(q);
    EndPrimitive(*this);
}

std::uint32_t OpenGLHalcyon::ReadPixel(std::int32_t x, std::int32_t y) {
    const std::int64_t row = static_cast<std::int64_t>(ReadSurfaceHeight(*this)) - 1 - y;
    // A pixel outside the buffer reads as black.
    if (!ReadMeets(x, row, 1, 1, ReadSurfaceWidth(*this), ReadSurfaceHeight(*this))) return 0;
    SelectReadBuffer(*this);
    SetPackState();
    GLubyte rgb[3] = {0, 0, 0};
    glReadPixels(x, static_cast<GLint>(row), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[0] + rgb[1] * 256u + rgb[2] * 65536u;
}

std::uint32_t OpenGLHalcyon::ProbeColourKey() {
    if (spriteColourKey == 0) return 0;
    const std::uint32_t exact = (spriteColourKey & 0xFF) << 24 | ((spriteColourKey >> 8) & 0xFF) << 16 |
                                ((spriteColourKey >> 16) & 0xFF) << 8;
    // A target's picture keeps 8 bits per channel: the key is stored as it is. So it
    // is on a screen too small to hold the probe point.
    if (DrawingIntoFramebuffer(*this) || width < 5 || height < 5 || host::CurrentContext() == host::kNoContext)
        return exact;
    // The probe point is screen pixel (4, 4) whatever viewport the frame set (a small
    // one would clip the plot), and blending is off (a plot in the key colour has
    // alpha 0 and would leave the pixel as it was).
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glReadBuffer(GL_BACK);
    SetPackState();
    GLubyte saved[3] = {0, 0, 0};
    glReadPixels(4, height - 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, saved);
    PlotPixel(4, 4, spriteColourKey);
    GLubyte rgb[3] = {0, 0, 0};
    glReadPixels(4, height - 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    PlotPixel(4, 4, saved[0] + saved[1] * 256u + saved[2] * 65536u);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blending) glEnable(GL_BLEND);
    return static_cast<std::uint32_t>(rgb[0]) << 24 | static_cast<std::uint32_t>(rgb[1]) << 16 |
           static_cast<std::uint32_t>(rgb[2]) << 8;
}

std::uint8_t OpenGLHalcyon::CaptureSprite(std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t w,
                                          std::int32_t h) {
    if (n < 0 || n >= kSpriteCount) return 0;
    // An empty rectangle captures nothing: the sprite is left empty.
    if (w < 1 || h < 1) {
        FreeSprite(n);
        return 1;
    }
    // A texture cannot be larger than the driver's limit, nor the slot's 16-bit sizes.
    const std::int32_t largest = std::min(MaxTextureSize(), 16384);
    if (largest < 32) return 0;  // no context
    w = std::min(w, largest);
    h = std::min(h, largest);
    std::int32_t tw = 32, th = 32;
    while (tw < w) tw *= 2;
    while (th < h) th *= 2;

    SpriteSlot& s = sprites[n];
    if (s.texture != 0 && s.textureWidth == tw && s.textureHeight == th) {
        glBindTexture(GL_TEXTURE_2D, s.texture);  // a capture every frame allocates nothing
    } else {
        if (s.texture != 0) glDeleteTextures(1, &s.texture);
        if (s.secondTexture != 0) glDeleteTextures(1, &s.secondTexture);
        s.texture = 0;
        s.secondTexture = 0;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        GLuint name = 0;
        glGenTextures(1, &name);
        s.texture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    backend->alphaMasks[n].reset();  // read again at the next pixel test

    // The rectangle's lower-left corner in the buffer being read: the target's own
    // picture while one draws through a framebuffer object.
    const std::int64_t bottom = static_cast<std::int64_t>(ReadSurfaceHeight(*this)) - y - h;
    const std::int64_t surfaceW = ReadSurfaceWidth(*this), surfaceH = ReadSurfaceHeight(*this);
    SelectReadBuffer(*this);
    // Asked of the buffer being read each time: a target's picture has alpha where
    // the window may have none.
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    if (alphaBits == 0) {
        if (!captureBufferRegistered) {
            captureBufferRegistered = true;
            std::atexit(FreeCaptureBuffer);
        }
        if (!PrepareRgbaImage(captureBuffer, tw, th)) return 0;
        if (ReadMeets(x, bottom, tw, th, surfaceW, surfaceH)) {
            SetPackState();
            glReadPixels(x, static_cast<GLint>(bottom), tw, th, GL_BGRA, GL_UNSIGNED_BYTE, captureBuffer.pixels.get());
        }
        const std::uint32_t key = ProbeColourKey();
        glBindTexture(GL_TEXTURE_2D, s.texture);  // the probe switched texturing off
        const std::uint8_t kb = static_cast<std::uint8_t>(key >> 8);
        const std::uint8_t kg = static_cast<std::uint8_t>(key >> 16);
        const std::uint8_t kr = static_cast<std::uint8_t>(key >> 24);
        std::uint8_t* p = captureBuffer.pixels.get();
        for (std::int64_t i = 0, count = static_cast<std::int64_t>(tw) * th; i < count; ++i, p += 4)
            if (p[0] == kb && p[1] == kg && p[2] == kr) p[3] = 0;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_BGRA, GL_UNSIGNED_BYTE, captureBuffer.pixels.get());
    } else if (ReadMeets(x, bottom, w, h, surfaceW, surfaceH)) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, static_cast<GLint>(bottom), w, h);
    }
    s.textureWidth = static_cast<std::int16_t>(tw);
    s.textureHeight = static_cast<std::int16_t>(th);
    s.imageWidth = static_cast<std::int16_t>(w);
    s.imageHeight = static_cast<std::int16_t>(h);
    return 1;
}

std::uint8_t OpenGLHalcyon::SaveSpriteToFile(std::int32_t n, const char* fileName) {
    if (n < 0 || n >= kSpriteCount) return 0;
    const SpriteSlot& s = sprites[n];
    // A free slot has no picture to save.
    if (s.texture == 0 || s.imageWidth < 1 || s.imageHeight < 1) return 0;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // The rows are as long as the texture really is.
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    if (tw < s.imageWidth || th < s.imageHeight) return 0;
    const std::size_t bytes = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 3;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bytes]());
    if (!buffer) return 0;
    SetPackState();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, buffer.get());
    return WriteImageFile(*this, fileName, buffer.get(), s.imageWidth, s.imageHeight, tw);
}

std::uint8_t OpenGLHalcyon::SaveScreenToFile(const char* fileName) {
    if (width < 1 || height < 1) return 0;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bytes]());
    if (!buffer) return 0;
    // The screen is the window's back buffer, also while a target's framebuffer is bound.
    const bool intoFramebuffer = DrawingIntoFramebuffer(*this);
    const FramebufferEntryPoints& f = FramebufferFunctions();
    if (intoFramebuffer) f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    SetPackState();
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, buffer.get());
    if (intoFramebuffer) f.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, backend->framebuffers[currentTarget].framebuffer);
    return WriteImageFile(*this, fileName, buffer.get(), width, height, width);
}

}  // namespace corvane

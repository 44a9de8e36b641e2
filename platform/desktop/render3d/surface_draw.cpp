// Drawing an object's surfaces at a frame or between two frames, frustum-culled,
// through interleaved client arrays or vertex buffers.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/convert.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

namespace {

constexpr GLsizei kStride = sizeof(RenderVertex);

struct FramePair {
    std::int32_t lead = 0;  // P
    std::int32_t base = 0;  // S
    float weight = 0;       // of the lead frame
};

FramePair ChooseFrames(std::int32_t frameA, std::int32_t frameB, float fraction, bool range, std::int32_t count) {
    FramePair pair;
    // A fraction that is not a finite number reads as 0.
    if (!std::isfinite(fraction)) fraction = 0;
    if (!range) {
        pair.lead = frameB;
        pair.base = frameA;
        pair.weight = fraction;
    } else {
        if (fraction > 1.0f || fraction < 0.0f) fraction = std::fabs(std::fmod(fraction, 1.0f));
        const float pos = static_cast<float>(frameA) + static_cast<float>(frameB - frameA) * fraction;
        const std::int32_t i = TruncToInt32(static_cast<double>(pos));
        const float part = pos - static_cast<float>(i);
        if (frameA < frameB) {
            pair.lead = i;
            pair.base = i + 1;
            pair.weight = 1.0f - part;
        } else if (frameB < frameA) {
            pair.lead = i + 1;
            pair.base = i;
            pair.weight = part;
        } else {
            pair.lead = pair.base = frameA;
            pair.weight = 0;
        }
    }
    auto clamp = [count](std::int32_t f) { return f < 0 ? 0 : (f >= count ? count - 1 : f); };
    pair.lead = clamp(pair.lead);
    pair.base = clamp(pair.base);
    return pair;
}

// Whether the lead frame's sphere, under the current transform, is outside the view.
// The radius grows with the largest axis scale, so that no visible part is dropped.
bool OutsideView(const Halcyon3D& engine, const MeshFrame& frame, const float m[16]) {
    const float* c = frame.centre;
    const float x = m[0] * c[0] + m[4] * c[1] + m[8] * c[2] + m[12];
    const float y = m[1] * c[0] + m[5] * c[1] + m[9] * c[2] + m[13];
    const float z = m[2] * c[0] + m[6] * c[1] + m[10] * c[2] + m[14];
    float scale = 1.0f;
    const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 1 && m[6] == 0 &&
                          m[8] == 0 && m[9] == 0 && m[10] == 1;
    if (!identity) {
        scale = 0;
        for (int col = 0; col < 3; ++col) {
            const float* v = m + col * 4;
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (length > scale) scale = length;
        }
    }
    return !engine.SphereInFrustum(x, y, z, frame.radius * scale);
}

std::uint32_t ResolveTexture(const OpenGLHalcyon& renderer, std::int32_t number, const std::uint32_t* table) {
    if (table != nullptr) return table[number];
    if (number < 0 || number >= kSpriteCount || !renderer.sprites) return 0;
    const SpriteSlot& s = renderer.sprites[number];
    return renderer.boundSecondTexture ? s.secondTexture : s.texture;
}

// Writes the vertices of an interpolated or offset draw into the draw buffer.
void FillDrawBuffer(MeshObjectX& surface, const FramePair& pair, const float offset[2]) {
    const GrowArray<RenderVertex>& base = surface.frames[pair.base].triangles;
    const GrowArray<RenderVertex>& lead = surface.frames[pair.lead].triangles;
    static const RenderVertex kMissing;
    const float w = pair.weight;
    for (std::int32_t i = 0; i < surface.drawBuffer.count; ++i) {
        RenderVertex& out = surface.drawBuffer[i];
        // Frames of unequal length read their missing vertices as 0.
        const RenderVertex& s = i < base.count ? base[i] : kMissing;
        const RenderVertex& p = i < lead.count ? lead[i] : kMissing;
        if (w != 0) {
            for (int k = 0; k < 3; ++k) {
                out.position[k] = s.position[k] + (p.position[k] - s.position[k]) * w;
                out.normal[k] = s.normal[k] + (p.normal[k] - s.normal[k]) * w;
            }
        } else {
            out = s;
        }
        out.u = s.u + offset[0];
        out.v = s.v + offset[1];
    }
}

}  // namespace

void Halcyon3D::DrawObject(std::int32_t object, std::int32_t frameA, std::int32_t frameB, float fraction,
                           bool range) {
    ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return;
    if (!slot->objectSet) {
        if (slot->surfaces.count > 0) DrawSurface(slot->surfaces[0], frameA, frameB, fraction, range, nullptr);
        return;
    }
    const std::uint32_t* table = slot->setTextures.count > 0 ? slot->setTextures.data : nullptr;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s) {
        MeshObjectX& surface = slot->surfaces[s];
        if (renderer != nullptr) {
            if (table != nullptr) {
                // A texture number past the slot's list draws untextured.
                auto inside = [&](std::int32_t n) { return n >= 0 && n < slot->setTextures.count ? n : -1; };
                renderer->BindTextures(inside(surface.textureA), inside(surface.textureB), 0, table);
            } else {
                renderer->BindTextures(-1, -1, 0, nullptr);
            }
        }
        DrawSurface(surface, frameA, frameB, fraction, range, table);
    }
}

void Halcyon3D::DrawSurface(MeshObjectX& surface, std::int32_t frameA, std::int32_t frameB, float fraction,
                            bool range, const std::uint32_t* textureTable) {
    if (surface.frames.count == 0 || surface.frames[0].packed.count == 0) return;
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core || renderer == nullptr) return;
    const FramePair pair = ChooseFrames(frameA, frameB, fraction, range, surface.frames.count);

    UpdateTransform();
    const float* matrix = CurrentTransform().matrix;
    if (OutsideView(*this, surface.frames[pair.lead], matrix)) return;

    const float alpha = renderer->drawAlpha;
    gl.Color4f(1, 1, 1, alpha);
    if (surface.drawBuffer.count == 0) surface.Compile();

    // Straight from the frame when nothing moves the vertices; else through the draw buffer.
    const bool direct = pair.weight == 0 && textureOffset[0] == 0 && textureOffset[1] == 0;
    const GrowArray<RenderVertex>& source = direct ? surface.frames[pair.base].triangles : surface.drawBuffer;
    if (!direct) FillDrawBuffer(surface, pair, textureOffset);
    const std::int32_t count = source.count;
    if (count == 0) return;

    const char* base = reinterpret_cast<const char*>(source.data);
    if (gl.vertexBuffers) {
        const bool useStatic = direct && pair.base == 0;
        std::uint32_t& name = useStatic ? surface.staticBuffer : surface.streamBuffer;
        const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(count) * kStride;
        if (name == 0) {
            gl.GenBuffersARB(1, &name);
            gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
            gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, source.data,
                             useStatic ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB);
        } else {
            gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
            if (!useStatic) gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, source.data, GL_STREAM_DRAW_ARB);
        }
        base = nullptr;  // offsets into the bound buffer
    }
    // With a bound buffer the "pointers" are offsets from 0: computed as integers, since
    // pointer arithmetic on null is undefined.
    auto at = [base](std::size_t offset) {
        return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + offset);
    };

    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, kStride, at(offsetof(RenderVertex, position)));

    const std::int32_t spriteA = renderer->boundSpriteA;
    const std::int32_t spriteB = renderer->boundSpriteB;
    bool unit1Coordinates = false, unit0Coordinates = false;
    if (spriteA >= 0) {
        if (spriteB >= 0 && gl.multitexture) {
            gl.ActiveTextureARB(GL_TEXTURE1_ARB);
            gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
            gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(*renderer, spriteB, textureTable));
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, u)));
            unit1Coordinates = true;
        }
        if (gl.multitexture) {
            gl.ActiveTextureARB(GL_TEXTURE0_ARB);
            gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(*renderer, spriteA, textureTable));
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, u)));
        unit0Coordinates = true;
    }
    if (surface.hasVertexColours) {
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.ColorPointer(3, GL_FLOAT, kStride, at(offsetof(RenderVertex, red)));
    }

    gl.Enable(GL_COLOR_MATERIAL);
    gl.PushMatrix();
    UpdateTransform();
    gl.MultMatrixf(matrix);

    if (lightsMask != 0 || sphereMapping) {
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.NormalPointer(GL_FLOAT, kStride, at(offsetof(RenderVertex, normal)));
    }
    if (sphereMapping) {
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
    }

    gl.DrawArrays(GL_TRIANGLES, 0, count);

    if (sphereMapping) {
        gl.Disable(GL_TEXTURE_GEN_S);
        gl.Disable(GL_TEXTURE_GEN_T);
    }
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    if (unit1Coordinates) {
        gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (unit0Coordinates) gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (gl.vertexBuffers) gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    if (gl.multitexture) {
        gl.ActiveTextureARB(GL_TEXTURE1_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    gl.PopMatrix();
    gl.Color4f(1, 1, 1, alpha);
}

}  // namespace corvane

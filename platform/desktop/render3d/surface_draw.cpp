// Drawing an object's surfaces at a frame or between two frames, frustum-culled,
// through interleaved client arrays or vertex buffers.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/convert.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/vector3.h"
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
// The radius is scaled by the smallest axis scale: a surface stretched along one axis
// is culled by its sphere at its narrowest.
bool OutsideView(const Halcyon3D& engine, const MeshFrame& frame, const float m[16]) {
    const float* c = frame.centre;
    const float x = m[0] * c[0] + m[4] * c[1] + m[8] * c[2] + m[12];
    const float y = m[1] * c[0] + m[5] * c[1] + m[9] * c[2] + m[13];
    const float z = m[2] * c[0] + m[6] * c[1] + m[10] * c[2] + m[14];
    float scale = 1.0f;
    const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 1 && m[6] == 0 &&
                          m[8] == 0 && m[9] == 0 && m[10] == 1;
    if (!identity) {
        for (int col = 0; col < 3; ++col) {
            const float* v = m + col * 4;
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (col == 0 || length < scale) scale = length;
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

// The effect light's values for one vertex: the tangent-space light vector of bump
// shading, or the ramp coordinates of ramp shading in the first two bitangent floats.
struct EffectValues {
    std::uint8_t mode = 0;  // 0 none, 1 bump, 2 ramp
    float light[3] = {};    // in the surface's own space
    float rowStep = 0;
};

void ApplyEffect(const EffectValues& effect, const RenderVertex& base, RenderVertex& out) {
    float l[3] = {effect.light[0] - out.position[0], effect.light[1] - out.position[1],
                  effect.light[2] - out.position[2]};
    NormaliseIfLong(l);
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    if (effect.mode == 1) {
        out.lightVector[0] = dot(base.tangent, l) * 0.5f + 0.5f;
        out.lightVector[1] = dot(base.bitangent, l) * 0.5f + 0.5f;
        out.lightVector[2] = dot(out.normal, l) * 0.5f + 0.5f;
    } else if (effect.mode == 2) {
        const float t = (static_cast<float>(out.colourIndex) + 0.5f) * effect.rowStep;
        float d[3] = {out.position[0] - out.normal[0], out.position[1] - out.normal[1],
                      out.position[2] - out.normal[2]};
        NormaliseIfLong(d);
        float sCoord = dot(l, d);
        sCoord = sCoord < 0.05f ? 0.05f : (sCoord > 0.95f ? 0.95f : sCoord);
        out.bitangent[0] = sCoord;
        out.bitangent[1] = t;
    }
}

// Writes the vertices of an interpolated, offset or effect draw into the draw buffer.
void FillDrawBuffer(MeshObjectX& surface, const FramePair& pair, const float offset[2], const EffectValues& effect) {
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
        if (effect.mode != 0) ApplyEffect(effect, s, out);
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
    const std::uint8_t mode = effectLightOn ? effectMode : 0;
    if (mode == 2) {
        surface.ComputeNormals(true, false, false);
        surface.BuildRampTexture();
    } else if (mode == 1) {
        surface.ComputeNormals(true, normalMode == 2, true);
    } else if (mode == 3) {
        surface.ComputeNormals(true, false, false);
        surface.BuildEdgeNeighbours();
    }
    if (surface.drawBuffer.count == 0) surface.Compile();

    EffectValues effect;
    if (mode != 0) {
        RigidInverseTransform(matrix, effectLightPosition, effect.light);
        if (mode == 3) {
            // Only the lead frame's shadow volume is drawn.
            gl.PushMatrix();
            UpdateTransform();
            gl.MultMatrixf(matrix);
            surface.MarkSilhouette(surface.frames[pair.lead].triangles.data, effect.light);
            surface.DrawShadowVolume(surface.frames[pair.lead].triangles.data, effect.light, true);
            gl.PopMatrix();
            if (lightsMask != 0) gl.Enable(GL_LIGHTING);
            return;
        }
        if (gl.multitexture) effect.mode = mode;
        effect.rowStep = surface.rampRowStep;
    }

    // Straight from the frame when nothing moves the vertices; else through the draw buffer.
    const bool direct = mode == 0 && pair.weight == 0 && textureOffset[0] == 0 && textureOffset[1] == 0;
    const GrowArray<RenderVertex>& source = direct ? surface.frames[pair.base].triangles : surface.drawBuffer;
    if (!direct) FillDrawBuffer(surface, pair, textureOffset, effect);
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
    const bool effectUnits = (mode == 1 || mode == 2) && gl.multitexture;
    if (effectUnits && mode == 1) {
        // Bump: unit 0 combines the light vector (as the colour) with the normal map by
        // a dot product; unit 1 modulates the picture.
        gl.ActiveTextureARB(GL_TEXTURE1_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, u)));
        unit1Coordinates = true;
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_EXT);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, u)));
        unit0Coordinates = true;
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.ColorPointer(3, GL_FLOAT, kStride, at(offsetof(RenderVertex, lightVector)));
    } else if (effectUnits) {
        // Ramp: unit 1 shades by the ramp texture, unit 0 carries the picture.
        gl.ActiveTextureARB(GL_TEXTURE1_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl.BindTexture(GL_TEXTURE_2D, surface.rampTexture);
        gl.Enable(GL_TEXTURE_2D);
        renderer->textureUnit1Off = 0;
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, bitangent)));
        unit1Coordinates = true;
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (spriteA >= 0) {
            gl.Enable(GL_TEXTURE_2D);
            gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(*renderer, spriteA, textureTable));
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.TexCoordPointer(2, GL_FLOAT, kStride, at(offsetof(RenderVertex, u)));
            unit0Coordinates = true;
        }
    } else if (spriteA >= 0) {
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
    if (surface.hasVertexColours && !effectUnits) {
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

    if (mode == 2 && cullMode != 0) DrawOutline(surface, surface.frames[pair.lead]);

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

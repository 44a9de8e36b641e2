// Drawing an object's surfaces at a frame or between two frames, frustum-culled,
// through interleaved client arrays or vertex buffers.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/convert.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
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
    return renderer.backend->boundSecondTexture ? s.secondTexture : s.texture;
}

// The effect light's values for one vertex: the tangent-space light vector of bump
// shading, or the ramp coordinates of ramp shading in the first two bitangent floats.
struct EffectValues {
    std::uint8_t mode = kEffectNone;  // or bump or ramp
    float light[3] = {};    // in the surface's own space
    float rowStep = 0;
};

void ApplyEffect(const EffectValues& effect, const RenderVertex& base, RenderVertex& out) {
    float l[3] = {effect.light[0] - out.position[0], effect.light[1] - out.position[1],
                  effect.light[2] - out.position[2]};
    NormaliseIfLong(l);
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    if (effect.mode == kEffectBump) {
        out.lightVector[0] = dot(base.tangent, l) * 0.5f + 0.5f;
        out.lightVector[1] = dot(base.bitangent, l) * 0.5f + 0.5f;
        out.lightVector[2] = dot(out.normal, l) * 0.5f + 0.5f;
    } else if (effect.mode == kEffectRamp) {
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
        if (effect.mode != kEffectNone) ApplyEffect(effect, s, out);
        out.u = s.u + offset[0];
        out.v = s.v + offset[1];
    }
}


// Normals, tangents, edge neighbours and the ramp texture that an effect needs, each
// made once per surface.
void PrepareEffect(MeshObjectX& surface, std::uint8_t mode, std::int32_t normalMode) {
    if (mode == kEffectRamp) {
        surface.ComputeNormals(true, false, false);
        surface.BuildRampTexture();
    } else if (mode == kEffectBump) {
        surface.ComputeNormals(true, normalMode == 2, true);
    } else if (mode == kEffectShadow) {
        surface.ComputeNormals(true, false, false);
        surface.BuildEdgeNeighbours();
    }
}

// Where the vertex arrays point: into the vertices themselves, or (base null) at
// offsets into the bound vertex buffer.
struct VertexArrays {
    const char* base = nullptr;
    // Computed as integers: pointer arithmetic on null is undefined.
    const void* At(std::size_t offset) const {
        return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + offset);
    }
};

// With vertex buffers, the static buffer (frame 0 drawn straight, uploaded once) or
// the stream buffer (uploaded on every draw) is bound, made on its first use.
VertexArrays BindVertexSource(const Gl3dEntryPoints& gl, MeshObjectX& surface, const GrowArray<RenderVertex>& source,
                              bool useStatic) {
    if (!gl.vertexBuffers) return {reinterpret_cast<const char*>(source.data)};
    std::uint32_t& name = useStatic ? surface.staticBuffer : surface.streamBuffer;
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(source.count) * kStride;
    if (name == 0) {
        gl.GenBuffersARB(1, &name);
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, source.data, useStatic ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB);
    } else {
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        if (!useStatic) gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, source.data, GL_STREAM_DRAW_ARB);
    }
    return {};
}

// The texture units that received a texture-coordinate array.
struct CoordinateUnits {
    bool unit0 = false;
    bool unit1 = false;
};

void TextureCoordinates(const Gl3dEntryPoints& gl, const VertexArrays& arrays, std::size_t offset) {
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, kStride, arrays.At(offset));
}

// Bump shading: unit 0 combines the light vector (as the colour) with the normal map
// by a dot product; unit 1 modulates the picture. The units hold what the renderer
// bound.
CoordinateUnits SetUpBumpUnits(const Gl3dEntryPoints& gl, const VertexArrays& arrays) {
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TextureCoordinates(gl, arrays, offsetof(RenderVertex, u));
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_EXT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    TextureCoordinates(gl, arrays, offsetof(RenderVertex, u));
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(3, GL_FLOAT, kStride, arrays.At(offsetof(RenderVertex, lightVector)));
    return {true, true};
}

// Ramp shading: unit 1 shades by the surface's ramp texture, unit 0 carries the
// renderer's picture A when there is one.
CoordinateUnits SetUpRampUnits(const Gl3dEntryPoints& gl, OpenGLHalcyon& renderer, const MeshObjectX& surface,
                               const VertexArrays& arrays, const std::uint32_t* textureTable) {
    CoordinateUnits units;
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    gl.BindTexture(GL_TEXTURE_2D, surface.rampTexture);
    gl.Enable(GL_TEXTURE_2D);
    renderer.backend->textureUnit1Off = 0;
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TextureCoordinates(gl, arrays, offsetof(RenderVertex, bitangent));
    units.unit1 = true;
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (renderer.backend->boundSpriteA >= 0) {
        gl.Enable(GL_TEXTURE_2D);
        gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(renderer, renderer.backend->boundSpriteA, textureTable));
        TextureCoordinates(gl, arrays, offsetof(RenderVertex, u));
        units.unit0 = true;
    }
    return units;
}

// No effect (or no second unit to give it): picture A on unit 0 and, with a second
// unit, picture B on unit 1.
CoordinateUnits SetUpPlainUnits(const Gl3dEntryPoints& gl, const OpenGLHalcyon& renderer, const VertexArrays& arrays,
                                const std::uint32_t* textureTable) {
    CoordinateUnits units;
    if (renderer.backend->boundSpriteA < 0) return units;
    if (renderer.backend->boundSpriteB >= 0 && gl.multitexture) {
        gl.ActiveTextureARB(GL_TEXTURE1_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(renderer, renderer.backend->boundSpriteB, textureTable));
        TextureCoordinates(gl, arrays, offsetof(RenderVertex, u));
        units.unit1 = true;
    }
    if (gl.multitexture) {
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    gl.BindTexture(GL_TEXTURE_2D, ResolveTexture(renderer, renderer.backend->boundSpriteA, textureTable));
    TextureCoordinates(gl, arrays, offsetof(RenderVertex, u));
    units.unit0 = true;
    return units;
}

}  // namespace

const std::uint32_t* Halcyon3D::BindSetSurfaceTextures(const ObjectSlot& slot, const MeshObjectX& surface) {
    const std::uint32_t* table = slot.setTextures.count > 0 ? slot.setTextures.data : nullptr;
    if (renderer != nullptr) {
        if (table != nullptr) {
            // A texture number past the slot's list draws untextured.
            auto inside = [&](std::int32_t n) { return n >= 0 && n < slot.setTextures.count ? n : -1; };
            renderer->BindTextures(inside(surface.textureA), inside(surface.textureB), 0, table);
        } else {
            renderer->BindTextures(-1, -1, 0, nullptr);
        }
    }
    return table;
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
    const std::uint8_t mode = effectLightOn ? effectMode : kEffectNone;
    PrepareEffect(surface, mode, normalMode);
    if (surface.drawBuffer.count == 0) surface.Compile();

    EffectValues effect;
    if (mode != kEffectNone) {
        RigidInverseTransform(matrix, effectLightPosition, effect.light);
        if (mode == kEffectShadow) {
            // Only the lead frame's shadow volume is drawn.
            gl.PushMatrix();
            UpdateTransform();
            gl.MultMatrixf(matrix);
            surface.MarkSilhouette(surface.frames[pair.lead].triangles.data, effect.light);
            surface.DrawShadowVolume(surface.frames[pair.lead].triangles.data, effect.light, true);
            gl.PopMatrix();
            // Lighting stays off: the next SetLight that turns a light on turns it on again.
            return;
        }
        if (gl.multitexture) effect.mode = mode;
        effect.rowStep = surface.rampRowStep;
    }

    // Straight from the frame when nothing moves the vertices; else through the draw buffer.
    const bool direct = mode == kEffectNone && pair.weight == 0 && textureOffset[0] == 0 && textureOffset[1] == 0;
    const GrowArray<RenderVertex>& source = direct ? surface.frames[pair.base].triangles : surface.drawBuffer;
    if (!direct) FillDrawBuffer(surface, pair, textureOffset, effect);
    const std::int32_t count = source.count;
    if (count == 0) return;

    const VertexArrays arrays = BindVertexSource(gl, surface, source, direct && pair.base == 0);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, kStride, arrays.At(offsetof(RenderVertex, position)));

    // The texture units: the effect's own set-up where the units can be chosen, else
    // the plain one.
    const bool effectUnits = (mode == kEffectBump || mode == kEffectRamp) && gl.multitexture;
    CoordinateUnits units;
    if (effectUnits && mode == kEffectBump) {
        units = SetUpBumpUnits(gl, arrays);
    } else if (effectUnits) {
        units = SetUpRampUnits(gl, *renderer, surface, arrays, textureTable);
    } else {
        units = SetUpPlainUnits(gl, *renderer, arrays, textureTable);
    }
    if (surface.hasVertexColours && !effectUnits) {
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.ColorPointer(3, GL_FLOAT, kStride, arrays.At(offsetof(RenderVertex, red)));
    }

    gl.Enable(GL_COLOR_MATERIAL);
    gl.PushMatrix();
    UpdateTransform();
    gl.MultMatrixf(matrix);

    if (lightsMask != 0 || sphereMapping) {
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.NormalPointer(GL_FLOAT, kStride, arrays.At(offsetof(RenderVertex, normal)));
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
    if (units.unit1) {
        gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (units.unit0) gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (gl.vertexBuffers) gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    if (mode == kEffectRamp && cullMode != 0) DrawOutline(surface, surface.frames[pair.lead]);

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

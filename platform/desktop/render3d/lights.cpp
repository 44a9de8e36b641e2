// The GL lights 0 to 7, the effect light, and the ramp texture of ramp shading.
#include <cmath>

#include "gfx3d/halcyon3d.h"
#include "gfx3d/vector3.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

// The colour's low byte is red, then green, then blue; for example 0x0080FF gives red 1, green
// about 0.5 and blue 0. A negative n only stores the effect light and issues no GL light calls. A
// non-negative n drives GL light n & 7.
void Halcyon3D::SetLight(std::int32_t n, std::uint32_t colour, float x, float y, float z, float dx, float dy, float dz,
                         float cutoff, bool debug) {
    const float red = static_cast<float>(colour & 255u) / 255.0f;
    const float green = static_cast<float>((colour >> 8) & 255u) / 255.0f;
    const float blue = static_cast<float>((colour >> 16) & 255u) / 255.0f;
    if (n < 0) {
        // The effect light counts as on when |cutoff| is at least 1e-5.
        const bool on = std::fabs(cutoff) >= 1e-5f;
        effectLightOn = on ? 1 : 0;
        effectLightPosition[0] = x, effectLightPosition[1] = y, effectLightPosition[2] = z;
        effectLightColour[0] = red, effectLightColour[1] = green, effectLightColour[2] = blue;
        // -3 selects shadow and also switches the stencil shadow pass, -1 selects bump, and any
        // other negative n selects ramp.
        if (n == -3) {
            effectMode = kEffectShadow;
            SetShadowPass(on ? 1 : 0);
        } else {
            effectMode = n == -1 ? kEffectBump : kEffectRamp;
        }
        return;
    }
    const Gl3dEntryPoints& gl = Gl3d();
    // Wraps into the eight GL lights, so n = 9 drives GL_LIGHT1.
    const std::int32_t k = n & 7;
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(k);
    // A cutoff of 0 switches the light off. Its mask bit is cleared even without GL, so the mask
    // follows the requests, and lighting as a whole goes off once no bit is left.
    if (cutoff == 0) {
        lightsMask = static_cast<std::uint8_t>(lightsMask & ~(1u << k));
        if (!gl.core) return;
        gl.Disable(light);
        if (lightsMask == 0) gl.Disable(GL_LIGHTING);
        return;
    }
    lightsMask = static_cast<std::uint8_t>(lightsMask | (1u << k));
    if (!gl.core) return;
    const float diffuse[4] = {red, green, blue, 1};
    const float black[4] = {0, 0, 0, 1};
    gl.Enable(GL_LIGHTING);
    gl.Enable(light);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    // An all-zero position and direction give a directional light from +z in the current modelview
    // space, with no specular.
    const bool fixed = x == 0 && y == 0 && z == 0 && dx == 0 && dy == 0 && dz == 0;
    float position[4] = {x, y, z, 1};
    float direction[3] = {dx, dy, dz};
    if (fixed) {
        const float ahead[4] = {0, 0, 1, 0};
        gl.Lightfv(light, GL_POSITION, ahead);
        gl.Lightfv(light, GL_DIFFUSE, diffuse);
        gl.Lightfv(light, GL_SPECULAR, black);
        gl.Lightf(light, GL_SPOT_CUTOFF, 180);
    } else if (cutoff == 180) {
        // Shines along the direction: GL wants the direction towards the light.
        float towards[3] = {-dx, -dy, -dz};
        NormaliseIfLong(towards);
        // w = 0 makes the light directional, so only the direction matters and the position is
        // ignored.
        const float at[4] = {towards[0], towards[1], towards[2], 0};
        gl.Lightf(light, GL_SPOT_CUTOFF, 180);
        gl.Lightfv(light, GL_POSITION, at);
        gl.Lightfv(light, GL_DIFFUSE, diffuse);
        gl.Lightfv(light, GL_SPECULAR, black);
    } else if (cutoff > 90) {
        // Any cutoff above 90 other than 180 becomes an omnidirectional point light: the GL spot
        // cutoff accepts only 0 to 90 or 180.
        gl.Lightf(light, GL_SPOT_CUTOFF, 180);
        gl.Lightfv(light, GL_POSITION, position);
        gl.Lightfv(light, GL_DIFFUSE, diffuse);
        gl.Lightfv(light, GL_SPECULAR, diffuse);
    } else {
        // Spot light: the position has w = 1 and the cutoff is used in degrees.
        NormaliseIfLong(direction);
        gl.Lightfv(light, GL_POSITION, position);
        gl.Lightf(light, GL_SPOT_CUTOFF, cutoff);
        gl.Lightfv(light, GL_SPOT_DIRECTION, direction);
        gl.Lightfv(light, GL_DIFFUSE, diffuse);
        gl.Lightfv(light, GL_SPECULAR, diffuse);
    }
    gl.PopMatrix();
    // The marker sits at the light's position. The 500-unit line along the direction is drawn only
    // for spot lights, since only they use the direction.
    if (debug && !fixed) {
        const float at[3] = {x, y, z};
        DrawDebugPoint(at, 0x80C8FFu, 40);
        if (cutoff != 180 && cutoff <= 90) {
            const float to[3] = {x + 500 * direction[0], y + 500 * direction[1], z + 500 * direction[2]};
            DrawDebugLine(at, to, 0x6CAAE1u, 3);
        }
    }
}

// Passing -eye as the direction takes the cutoff-180 branch, where towards becomes eye. For
// example, an eye at (0,0,10) gives a directional light from +z; an eye at the origin falls into
// the fixed branch.
void Halcyon3D::SetLightFromCamera(std::int32_t n, std::uint32_t colour) {
    SetLight(n, colour, cameraEye[0], cameraEye[1], cameraEye[2], -cameraEye[0], -cameraEye[1], -cameraEye[2], 180,
             false);
}

// Built once, until rampTexture returns to 0. rampRowStep is one texel row in T, so a height of 8
// gives 0.125. The unpack state is reset so tightly packed rows are read from the start. S is
// clamped and T repeats.
void MeshObjectX::BuildRampTexture() {
    if (rampTexture != 0) return;
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    std::int32_t width = 0, height = 0;
    GrowArray<std::uint8_t> image;
    BuildRampImage(colours, width, height, image);
    rampRowStep = 1.0f / static_cast<float>(height);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.GenTextures(1, &rampTexture);
    gl.BindTexture(GL_TEXTURE_2D, rampTexture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data);
}

}  // namespace corvane

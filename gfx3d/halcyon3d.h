// The 3D engine object, bound to the renderer it draws through.
#pragma once

#include <cstdint>

namespace corvane {

class OpenGLHalcyon;

inline constexpr int kObjectSlotCount = 4224;  // object numbers 0..4095 are used

class Halcyon3D {
public:
    explicit Halcyon3D(OpenGLHalcyon* renderer);
    virtual ~Halcyon3D();
    Halcyon3D(const Halcyon3D&) = delete;
    Halcyon3D& operator=(const Halcyon3D&) = delete;

    // Opens or finishes a stencil-shadow pass; finishing darkens the stencilled areas.
    void SetShadowPass(std::uint8_t on);
    // Makes shader slot `slot` current (below 255), else the fixed-function pipeline.
    void UseShader(std::int32_t slot);

    OpenGLHalcyon* renderer;
    void* objects[kObjectSlotCount] = {};
    std::int32_t transformStackIndex = 0;
    std::int32_t normalMode = 2;
    std::int32_t currentShader = -1;
    std::uint32_t shaderPrograms[255] = {};
    std::uint8_t shadowPass = 0;
    std::int32_t cullMode = 0;  // 0 off, 1 clockwise front faces, -1 counter-clockwise
};

// The 3D commands use each sprite's square mipmapped texture while this is non-zero.
void UseMipmappedTextures3D(double flag);
extern std::int32_t useMipmappedTextures3D;

}  // namespace corvane

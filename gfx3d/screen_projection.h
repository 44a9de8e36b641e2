// Between a point in the 3D scene and a point in the window, through the projection
// and modelview matrices and the viewport in force.
#pragma once

#include <cstdint>

namespace corvane {

// The GL state a projection works with: viewport (x, y, width, height, bottom-left
// based) and projection P and modelview M (column-major).
struct ProjectionState {
    std::int32_t viewport[4] = {};
    float projection[16] = {};
    float modelview[16] = {};
};

// Window x, the viewport height less GL's upward window y, and depth 0..1 of a scene
// point; 0 when it lies in the eye plane (outputs untouched). With a viewport as high
// as the window, the y counts down from the window's top.
std::uint8_t ProjectWith(const ProjectionState& state, float x, float y, float z, float* sx, float* sy, float* sz);
// The scene point at window x, GL window y (upward) and depth. A singular P x M
// stands in the identity for its inverse (the answer is then the normalised device
// point); 0 when the point lies at infinity or the product is not finite (outputs
// untouched).
std::uint8_t UnprojectWith(const ProjectionState& state, float sx, float sy, float sz, float* x, float* y, float* z);

// The same with the state read from the GL (defined by the program's renderer; on a
// program without a GL they answer 0).
std::uint8_t ProjectToScreen(float x, float y, float z, float* sx, float* sy, float* sz);
std::uint8_t UnprojectFromScreen(float sx, float sy, float sz, float* x, float* y, float* z);

}  // namespace corvane

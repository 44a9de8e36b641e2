// Between a point in the 3D scene and a point in the window, through the projection
// and modelview matrices and the viewport in force.
#pragma once

#include <cstdint>

namespace corvane {

// The GL state a projection works with: viewport (x, y, width, height, bottom-left
// based), projection P and modelview M (column-major), and the screen height that
// turns GL's upward y into the window's downward y.
struct ProjectionState {
    std::int32_t viewport[4] = {};
    float projection[16] = {};
    float modelview[16] = {};
    std::int32_t screenHeight = 0;
};

// Window coordinates (x right, y down from the window's top, depth 0..1) of a scene
// point; 0 when it lies in the eye plane (outputs untouched).
std::uint8_t ProjectWith(const ProjectionState& state, float x, float y, float z, float* sx, float* sy, float* sz);
// The scene point at window x, GL window y (upward) and depth; 0 when the matrices
// are singular or the point lies at infinity (outputs untouched).
std::uint8_t UnprojectWith(const ProjectionState& state, float sx, float sy, float sz, float* x, float* y, float* z);

// The same with the state read from the GL (defined by the program's renderer; on a
// program without a GL they answer 0).
std::uint8_t ProjectToScreen(float x, float y, float z, float* sx, float* sy, float* sz);
std::uint8_t UnprojectFromScreen(float sx, float sy, float sz, float* x, float* y, float* z);

}  // namespace corvane

// The projections with the viewport and matrices that the GL holds now.
#include "gfx3d/screen_projection.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

namespace {

// Reads the viewport and matrices as they stand now. It returns false without a GL core, so
// callers return 0 and leave their outputs unwritten.
bool ReadProjectionState(ProjectionState& s) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return false;
    gl.GetIntegerv(GL_VIEWPORT, s.viewport);
    gl.GetFloatv(GL_PROJECTION_MATRIX, s.projection);
    gl.GetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    return true;
}

}  // namespace

// The result depends on every matrix change made before the call, since the state is read at the
// moment of the call.
std::uint8_t ProjectToScreen(float x, float y, float z, float* sx, float* sy, float* sz) {
    ProjectionState s;
    return ReadProjectionState(s) ? ProjectWith(s, x, y, z, sx, sy, sz) : 0;
}

std::uint8_t UnprojectFromScreen(float sx, float sy, float sz, float* x, float* y, float* z) {
    ProjectionState s;
    return ReadProjectionState(s) ? UnprojectWith(s, sx, sy, sz, x, y, z) : 0;
}

}  // namespace corvane

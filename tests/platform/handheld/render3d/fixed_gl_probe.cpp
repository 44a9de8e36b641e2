// Reads of the GL layer's record for the tests.
#include <cstdint>

#include "platform/handheld/swr/fixed_gl_state.h"

namespace corvane::render3d_test {

std::int32_t BatchListCount() { return fixedGLState.batchLists.count; }
bool DepthTestOn() { return fixedGLState.depthTestEnabled != 0; }

}  // namespace corvane::render3d_test

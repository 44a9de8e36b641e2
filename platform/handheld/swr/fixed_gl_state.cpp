// The global record of the GL layer.
#include "platform/handheld/swr/fixed_gl_state.h"

namespace corvane {

constinit FixedGLState fixedGLState;

}  // namespace corvane

#include "core/runtime_state.h"

namespace corvane {

RuntimeState runtime;

}  // namespace corvane

// The project settings a benchmark program starts the runtime with: the game's own.
#include "core/runtime_start.h"

const corvane::ProjectSettings corvane::kProjectSettings{320, 240, 0, 0, 60, 0, 1, "Glintmaze"};

// The project settings a benchmark program starts the runtime with: the game's own.
#include "core/runtime_start.h"
#include "game/project_settings.h"

const corvane::ProjectSettings corvane::kProjectSettings = corvane::kGameProjectSettings;

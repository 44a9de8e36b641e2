// The project settings a benchmark program starts the runtime with: the game's own.
#include "game/project_settings.h"
#include "program/runtime_start.h"

const corvane::ProjectSettings corvane::kProjectSettings = corvane::kGameProjectSettings;

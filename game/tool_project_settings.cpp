// The project settings that a tool starts the runtime with (the asset generator, the
// benchmarks, the fuzz targets, test tools): the game's own.
#include "game/project_settings.h"
#include "program/runtime_start.h"

const corvane::ProjectSettings corvane::kProjectSettings = corvane::kGameProjectSettings;

// The file requester: lets the player pick a file to open or a name to save under.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// `filter` is written as description "|" patterns "|" description "|" patterns ...,
// patterns separated by ";" (a filter without "|" is one description with no
// pattern); only its first 1022 characters count. The game window leaves full screen
// and hides while the dialog is open; afterwards the display mode and the current
// directory are restored. Answers the chosen path with "/" separators, or "NO_FILE"
// when the player cancelled. `openFlag` 0 asks for a name to save under; any other
// value (a NaN too) for a file to open.
RuntimeString ShowFileRequester(double openFlag, const RuntimeString& filter);

}  // namespace corvane

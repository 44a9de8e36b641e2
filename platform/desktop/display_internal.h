// Pieces of the display code that tests reach directly.
#pragma once

#include <string_view>

namespace corvane {

// True when `name` stands in the blank-separated `list` as a whole word.
bool ContainsWholeWord(std::string_view list, std::string_view name);
// The software-renderer warning is given once per process; this lets the next
// display creation give it again.
void ForgetSoftwareRendererWarning();

}  // namespace corvane

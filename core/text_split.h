// Cutting a text into words at delimiter characters.
#pragma once

#include "core/runtime_array.h"
#include "core/runtime_string.h"

namespace corvane {

// Fills `result` with the maximal runs of non-delimiter characters of `text`, in order,
// and answers their number. Any byte of `delimiters` is a delimiter; no empty pieces are
// made. Both texts are taken by value, so either may be an element of `result`.
double SplitString(RuntimeString text, RuntimeArray<RuntimeString>& result,
                   RuntimeString delimiters);

}  // namespace corvane

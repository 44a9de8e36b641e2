// A program of core's values alone: it links against core and nothing else, and its
// texts, numbers and arrays work there (a number's text in core's own form).
#include <cstdio>
#include <string_view>

#include "core/runtime_array.h"
#include "core/runtime_string.h"

int main() {
    corvane::RuntimeArray<corvane::RuntimeString> words;
    words.Dimension(2);
    words.At(1) = corvane::RuntimeString("frames ");
    words.At(1) += corvane::RuntimeString(2.5);
    const bool ok = std::string_view(words.At(1).CStr()) == "frames 2.5";
    std::puts(words.At(1).CStr());
    return ok ? 0 : 1;
}

// The runtime's texts are Windows-1252 bytes; the terminal reads UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Every byte as the UTF-8 form of its Windows-1252 character; the five bytes that
// code page leaves unassigned become the C1 control of the same number.
std::string Utf8FromWindows1252(std::string_view text);

}  // namespace corvane

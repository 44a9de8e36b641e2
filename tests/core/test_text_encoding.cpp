// The runtime's Windows-1252 texts as the terminal shows them (UTF-8).
#include <gtest/gtest.h>

#include <string>

#include "core/text_encoding.h"

namespace corvane {
namespace {

TEST(TextEncoding, Windows1252BecomesUtf8) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ASCII\n", "plain ASCII\n"},
        {"unterst\xFCtzt", "unterst\xC3\xBCtzt"},              // U+00FC
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},                       // the Latin-1 half: U+00A0, U+00FF
        {"\x80", "\xE2\x82\xAC"},                               // euro sign U+20AC
        {"\x99\x9F", "\xE2\x84\xA2\xC5\xB8"},                   // U+2122, U+0178
        {"\x8A\x9A", "\xC5\xA0\xC5\xA1"},                       // U+0160, U+0161
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: the C1 code
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8FromWindows1252(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane

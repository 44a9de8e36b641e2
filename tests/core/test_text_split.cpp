/*
 * Tests SplitString, which fills a RuntimeArray of RuntimeString with the pieces of a text between
 * any of the delimiter bytes and returns their count as a double. The cases check that runs of
 * delimiters yield no empty pieces and how an empty result is dimensioned. They also check that a
 * second split clears old elements, that the text or the delimiters may be elements of the result
 * array itself, and that many pieces grow the array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime_array.h"
#include "core/runtime_string.h"
#include "core/text_split.h"

using namespace corvane;

namespace {

// Copies the first size0 elements as std::string, so a whole result compares to a vector in one
// expectation.
std::vector<std::string> Texts(const RuntimeArray<RuntimeString>& a) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < a.size0; ++i) out.emplace_back(a.At(i).CStr());
    return out;
}

}  // namespace

TEST(SplitString, PiecesBetweenDelimiters) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    };
    // Each delimiter byte separates on its own. Leading, trailing and repeated delimiters give no
    // empty piece, and empty delimiters leave a non-empty text whole.
    const Case cases[] = {
        {"a b  c", " ", {"a", "b", "c"}},
        {" a ", " ", {"a"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"a,b,,", ",", {"a", "b"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"a b", "", {"a b"}},
        {"", "", {}},
        {"key=value", "=", {"key", "value"}},
        {"one\ttwo\r\nthree", "\t\r\n", {"one", "two", "three"}},
        {"x\xE4y\xE4", "\xE4", {"x", "y"}},  // bytes above 127 are plain characters
        {"abc", "xyz", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' at '" << c.delimiters << "'");
        RuntimeArray<RuntimeString> result;
        const double n = SplitString(RuntimeString(c.text), result, RuntimeString(c.delimiters));
        EXPECT_EQ(n, static_cast<double>(c.pieces.size()));
        EXPECT_EQ(result.size0, static_cast<std::int32_t>(c.pieces.size()));
        EXPECT_EQ(Texts(result), c.pieces);
    }
}

TEST(SplitString, EmptyResultIsAOneBlockArrayOfSizeZero) {
    // After splitting ",,," at ",", size0 and dimensionCount are expected to be 0 while capacity
    // is still 64.
    RuntimeArray<RuntimeString> result;
    EXPECT_EQ(SplitString(RuntimeString(",,,"), result, RuntimeString(",")), 0);
    EXPECT_EQ(result.size0, 0);
    EXPECT_EQ(result.dimensionCount, 0);
    EXPECT_EQ(result.capacity, 64);
}

TEST(SplitString, SecondSplitReplacesEveryElement) {
    RuntimeArray<RuntimeString> result;
    SplitString(RuntimeString("a b c d e"), result, RuntimeString(" "));
    SplitString(RuntimeString("x y"), result, RuntimeString(" "));
    EXPECT_EQ(Texts(result), (std::vector<std::string>{"x", "y"}));
    // Elements from index 2 up to capacity held c, d and e after the first split; they must now
    // read empty, not as leftovers.
    for (std::int32_t i = 2; i < result.capacity; ++i) ASSERT_STREQ(result.data[i].CStr(), "");
}

TEST(SplitString, CallerTextIsUnchanged) {
    RuntimeString text("a,b");
    RuntimeString delimiters(",");
    RuntimeArray<RuntimeString> result;
    SplitString(text, result, delimiters);
    EXPECT_STREQ(text.CStr(), "a,b");
    EXPECT_STREQ(delimiters.CStr(), ",");
}

TEST(SplitString, TextsMayBeElementsOfTheResult) {
    RuntimeArray<RuntimeString> result;
    SplitString(RuntimeString("p-q r-s"), result, RuntimeString(" "));
    ASSERT_EQ(result.size0, 2);
    // The first split dimensions the array anew; both texts must survive that.
    SplitString(result.At(0), result, RuntimeString("-"));
    EXPECT_EQ(Texts(result), (std::vector<std::string>{"p", "q"}));

    RuntimeArray<RuntimeString> delims;
    SplitString(RuntimeString("; ,"), delims, RuntimeString(" "));
    // delims.At(0) is ";", the first piece of "; ,", so only ";" splits and "b,c" stays whole.
    SplitString(RuntimeString("a;b,c"), delims, delims.At(0));
    EXPECT_EQ(Texts(delims), (std::vector<std::string>{"a", "b,c"}));
}

TEST(SplitString, ManyPiecesGrowTheListAndTheResult) {
    RuntimeString text;
    std::vector<std::string> expected;
    // Each piece is followed by two spaces, so the split also crosses 1500 double delimiters; 1500
    // pieces are expected to give capacity 1536.
    for (int i = 0; i < 1500; ++i) {
        text += "w";
        text += static_cast<std::int32_t>(i);
        text += "  ";
        expected.push_back("w" + std::to_string(i));
    }
    RuntimeArray<RuntimeString> result;
    EXPECT_EQ(SplitString(text, result, RuntimeString(" ")), 1500);
    EXPECT_EQ(result.capacity, 1536);
    EXPECT_EQ(Texts(result), expected);
}

/*
 * Tests the inline-data reader. A DataList wraps a table of DataItem entries and a read position.
 * RestoreData makes a list current and rewinds it, and ReadDataNumber and ReadDataString take the
 * next item of the current list, converting between numbers and text as needed. The death tests
 * expect error 20 when no list is current or when the current list is used up; reads never move on
 * to another list.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/inline_data.h"
#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "tests/support/end_record.h"
#include "tests/support/test_support.h"

using namespace corvane;

namespace {

// Going by the reads below, an item with a null text is numeric and reads back as text in the
// runtime's number form, while an item with a text reads back as that text or is parsed when a
// number is wanted.
const DataItem kItemsA[] = {{1, nullptr}, {2.5, nullptr}, {0, "word"}};
// Parsing takes the leading numeric part: "12abc" gives 12, "abc" gives 0, and "  -1.5e2x" skips
// the spaces and gives -150.
const DataItem kItemsB[] = {{0, "12abc"}, {0, "abc"}, {3, nullptr}, {0, "  -1.5e2x"}, {-0.05, nullptr}};

// N comes from the array's type, so the item count always matches the table it is built over.
template <std::size_t N>
DataList MakeList(const DataItem (&items)[N]) {
    return DataList{items, static_cast<std::int32_t>(N), 0};
}

}  // namespace

TEST(InlineData, NumbersAndTextsConvertBothWays) {
    DataList b = MakeList(kItemsB);
    RestoreData(b);
    double n = -1;
    ReadDataNumber(n);
    EXPECT_EQ(n, 12);
    ReadDataNumber(n);
    EXPECT_EQ(n, 0);  // not a number: 0, no error
    RuntimeString s;
    ReadDataString(s);
    EXPECT_STREQ(s.CStr(), "3");
    ReadDataNumber(n);
    EXPECT_EQ(n, -150);
    ReadDataString(s);
    EXPECT_STREQ(s.CStr(), "-5.e-002");  // the runtime's number text form

    DataList a = MakeList(kItemsA);
    RestoreData(a);
    ReadDataString(s);
    EXPECT_STREQ(s.CStr(), "1");
    ReadDataString(s);
    EXPECT_STREQ(s.CStr(), "2.5");
    ReadDataString(s);
    EXPECT_STREQ(s.CStr(), "word");
}

TEST(InlineData, RestoringStartsAListAgainAndKeepsOtherPositions) {
    DataList a = MakeList(kItemsA);
    DataList b = MakeList(kItemsB);
    double n = 0;
    RestoreData(a);
    ReadDataNumber(n);
    ReadDataNumber(n);
    // Each of the two reads advanced a by one.
    EXPECT_EQ(a.readPosition, 2);
    RestoreData(b);
    ReadDataNumber(n);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(a.readPosition, 2);  // untouched while another list is current
    RestoreData(a);
    ReadDataNumber(n);
    EXPECT_EQ(n, 1);
    // b moved once, by its single read; restoring a again did not touch it.
    EXPECT_EQ(b.readPosition, 1);
}

// Both read kinds fail the same way when no list has been restored yet.
TEST(InlineDataDeathTest, ReadBeforeAnyRestoreEndsWithError20) {
    EXPECT_ENDS_WITH_ERROR(
        {
            double n;
            ReadDataNumber(n);
        },
        20);
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeString s;
            ReadDataString(s);
        },
        20);
}

TEST(InlineDataDeathTest, ReadingPastTheEndEndsWithError20) {
    // Three reads succeed; the fourth fails even though another list follows.
    EXPECT_ENDS_WITH_ERROR(
        {
            DataList a = MakeList(kItemsA);
            DataList b = MakeList(kItemsB);
            RestoreData(b);
            RestoreData(a);
            double n;
            RuntimeString s;
            ReadDataNumber(n);
            ReadDataNumber(n);
            ReadDataString(s);
            if (std::string(s.CStr()) != "word") std::abort();
            ReadDataNumber(n);
        },
        20);
    // A default-constructed list already fails on its first read.
    EXPECT_ENDS_WITH_ERROR(
        {
            DataList empty;
            RestoreData(empty);
            RuntimeString s;
            ReadDataString(s);
        },
        20);
}

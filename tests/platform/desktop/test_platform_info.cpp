// The platform-information query: every key, the key upper-cased in place, and the
// machine facts behind the answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <string>

#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_platform_info.h"
#include "platform/desktop/platform_info.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

struct Answer {
    const char* key;
    const char* keyAfter;
    const char* answer;
};

// Each case gets a fresh RuntimeString, so one case's in-place upper-casing cannot reach the next;
// the key is streamed into every failure so the failing case is named.
void ExpectAnswers(const Answer* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        RuntimeString key(cases[i].key);
        const RuntimeString answer = GetPlatformInfo(key);
        EXPECT_STREQ(answer.CStr(), cases[i].answer) << cases[i].key;
        // The key is checked after the call as well, because the query rewrites the caller's
        // string.
        EXPECT_STREQ(key.CStr(), cases[i].keyAfter) << cases[i].key;
    }
}

// Matching is exact after upper-casing: "Device " keeps its space and answers NO_DATA, while
// "DeViCe" answers DESKTOP; the empty key answers "WIN32".
TEST(PlatformInfo, FixedAnswersAndTheKeyUpperCasedInPlace) {
    const Answer cases[] = {
        {"", "", "WIN32"},
        {"device", "DEVICE", "DESKTOP"},
        {"Device ", "DEVICE ", "NO_DATA"},
        {"DeViCe", "DEVICE", "DESKTOP"},
        {"platform", "PLATFORM", "NO_DATA"},
        {"id2", "ID2", "NO_DATA"},
        {"timex", "TIMEX", "NO_DATA"},
        {"glext", "GLEXT", "NO_DATA"},  // the prefix needs its colon
        {"\xE4z-09_", "\xE4Z-09_", "NO_DATA"},  // only a to z change
    };
    // std::size gives the number of array entries, nine here.
    ExpectAnswers(cases, std::size(cases));
}

TEST(PlatformInfo, BatteryAnswersThePercentAsANumber) {
    RuntimeString key("battery");
    const RuntimeString answer = GetPlatformInfo(key);
    EXPECT_STREQ(key.CStr(), "BATTERY");
    // The answer is the helper's value as decimal text, so 57 reads "57" and the no-battery value
    // 255 reads "255".
    EXPECT_STREQ(answer.CStr(), std::to_string(host::BatteryPercent()).c_str());
}

TEST(PlatformInfo, IdentifierIsEightHexDigitsAndNeverChanges) {
    RuntimeString key("id");
    const RuntimeString first = GetPlatformInfo(key);
    EXPECT_STREQ(key.CStr(), "ID");
    const std::string id = first.CStr();
    ASSERT_EQ(id.size(), 8u);
    // Upper-case hex only: lower-case a to f would fail this check.
    for (char c : id) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << id;
    // A mixed-case spelling gets the same text, so the answer is stable across calls and
    // spellings.
    RuntimeString again("Id");
    EXPECT_STREQ(GetPlatformInfo(again).CStr(), id.c_str());
    std::uint32_t serial = 0;
    // Whichever serial source the host offers, MachineIdentifier of it must reproduce the query's
    // answer.
    if (host::VolumeSerialNumber(serial)) {
        EXPECT_STREQ(MachineIdentifier(serial).CStr(), id.c_str());
    } else {
        EXPECT_STREQ(MachineIdentifier(kUnreadableVolumeSerial).CStr(), id.c_str());
    }
}

// Worked example: 0x000000FF differs from 0 only in the first two digits, and 0xAB000000 only in
// the last two, so the lowest byte comes first.
TEST(PlatformInfo, IdentifierWritesTheMaskedSerialLeastSignificantByteFirst) {
    // Two serials that differ in one byte differ in that byte's two digits only.
    const std::string a = MachineIdentifier(0x00000000).CStr();
    const std::string b = MachineIdentifier(0x000000FF).CStr();
    const std::string c = MachineIdentifier(0xAB000000).CStr();
    ASSERT_EQ(a.size(), 8u);
    EXPECT_NE(a.substr(0, 2), b.substr(0, 2));
    EXPECT_EQ(a.substr(2), b.substr(2));
    EXPECT_EQ(a.substr(0, 6), c.substr(0, 6));
    EXPECT_NE(a.substr(6), c.substr(6));
    // The byte's value shows as written: XOR of the two digit pairs gives it back.
    EXPECT_EQ(std::stoul(a.substr(0, 2), nullptr, 16) ^ std::stoul(b.substr(0, 2), nullptr, 16), 0xFFu);
    EXPECT_EQ(std::stoul(a.substr(6), nullptr, 16) ^ std::stoul(c.substr(6), nullptr, 16), 0xABu);
}

// tm_mon counts from 0 and tm_year from 1900: month 2 prints as 03, and single-digit day, hour,
// minute and second get a leading zero.
TEST(PlatformInfo, TimeIsWrittenWithTwoDigitParts) {
    std::tm t{};
    t.tm_year = 2008 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    EXPECT_STREQ(FormatLocalTime(t).CStr(), "2008-03-07 09:05:03");
    // Cleared before the second case so no field of the first is carried over.
    t = std::tm{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 10;
    EXPECT_STREQ(FormatLocalTime(t).CStr(), "2024-12-31 23:59:10");
}

TEST(PlatformInfo, TimeKeyAnswersTheLocalTimeNow) {
    std::tm before{};
    // The query is bracketed by two clock reads, so a second boundary crossed during the call
    // still matches one of them.
    ASSERT_TRUE(host::LocalTimeNow(before));
    RuntimeString key("time");
    const std::string answer = GetPlatformInfo(key).CStr();
    std::tm after{};
    ASSERT_TRUE(host::LocalTimeNow(after));
    EXPECT_STREQ(key.CStr(), "TIME");
    // The answer is the time read either just before or just after.
    EXPECT_TRUE(answer == FormatLocalTime(before).CStr() || answer == FormatLocalTime(after).CStr()) << answer;
    // Nineteen characters, as in "2024-12-31 23:59:10".
    ASSERT_EQ(answer.size(), 19u);
}

// A power-supply folder laid out as the system's.
class BatteryFolder : public ::testing::Test {
protected:
    // Only the path is made here; the folder itself appears on the first Supply, so a test can
    // start with no folder at all.
    void SetUp() override { root = glintmaze_test::MakeFreshTempDir() + "power_supply"; }
    void TearDown() override { glintmaze_test::RemoveTree(root); }
    // Writes type, and capacity or present only when non-empty, each newline-terminated; a
    // repeated name overwrites that supply's files.
    void Supply(const std::string& name, const std::string& type, const std::string& capacity,
                const std::string& present = "") {
        ::mkdir(root.c_str(), 0755);
        const std::string dir = root + "/" + name;
        ::mkdir(dir.c_str(), 0755);
        glintmaze_test::WriteFile(dir + "/type", type + "\n");
        if (!capacity.empty()) glintmaze_test::WriteFile(dir + "/capacity", capacity + "\n");
        if (!present.empty()) glintmaze_test::WriteFile(dir + "/present", present + "\n");
    }
    std::string root;
};

// 255 stands for no usable charge: no folder, an empty folder, mains only, or a battery without a
// capacity file.
TEST_F(BatteryFolder, NoFolderOrNoBatteryAnswers255) {
    EXPECT_EQ(host::BatteryPercent(root), 255);
    ::mkdir(root.c_str(), 0755);
    EXPECT_EQ(host::BatteryPercent(root), 255);
    Supply("AC", "Mains", "");
    Supply("hidpp_battery_0", "Battery", "");  // a charge it does not know
    EXPECT_EQ(host::BatteryPercent(root), 255);
}

// A charge above 100 is clamped: 150 gives 100, while non-numeric text gives 255.
TEST_F(BatteryFolder, BatteryChargeIsReadAndKeptWithinRange) {
    Supply("AC", "Mains", "");
    Supply("BAT0", "Battery", "57");
    EXPECT_EQ(host::BatteryPercent(root), 57);
    Supply("BAT0", "Battery", "150");
    EXPECT_EQ(host::BatteryPercent(root), 100);
    Supply("BAT0", "Battery", "abc");
    EXPECT_EQ(host::BatteryPercent(root), 255);
}

// Two batteries at 40 and 81 average 60.5, which yields 60; present "0" drops BAT1, leaving 40.
TEST_F(BatteryFolder, AbsentBatteriesAreSkippedAndSeveralAreAveraged) {
    Supply("BAT0", "Battery", "40");
    Supply("BAT1", "Battery", "81");
    EXPECT_EQ(host::BatteryPercent(root), 60);
    Supply("BAT1", "Battery", "81", "0");
    EXPECT_EQ(host::BatteryPercent(root), 40);
}

using GlPlatformInfo = testing_support::DisplayTest;

// The name after the colon keeps its original case for the lookup: "glActiveTextureARB" answers 1,
// while its upper-cased spelling answers 0 even though both keys end up upper-cased.
TEST_F(GlPlatformInfo, EntryPointQueriesAskTheStrictLookupWithTheNameAsWritten) {
    RuntimeString noContext("GLEXT:glActiveTextureARB");
    // Before any display exists every entry-point query answers "0".
    EXPECT_STREQ(GetPlatformInfo(noContext).CStr(), "0");  // no context, no entry points
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    // The cases below depend on this host offering the entry point, so the test stops here if it
    // does not.
    ASSERT_TRUE(host::EntryPointOffered("glActiveTextureARB"));  // Mesa offers multitexture
    const Answer cases[] = {
        {"glext:glActiveTextureARB", "GLEXT:GLACTIVETEXTUREARB", "1"},
        {"GLEXT:GLACTIVETEXTUREARB", "GLEXT:GLACTIVETEXTUREARB", "0"},
        {"GLEXT:glBindBufferARB", "GLEXT:GLBINDBUFFERARB", "1"},
        // GLX would hand out a stub for this: the strict lookup does not.
        {"GLEXT:glNoSuchFunctionAtAllXYZ", "GLEXT:GLNOSUCHFUNCTIONATALLXYZ", "0"},
        {"GLEXT:", "GLEXT:", "0"},
        {"GlExt:GL_ARB_multitexture", "GLEXT:GL_ARB_MULTITEXTURE", "0"},  // an extension name is no entry point
    };
    ExpectAnswers(cases, std::size(cases));
}

}  // namespace
}  // namespace corvane

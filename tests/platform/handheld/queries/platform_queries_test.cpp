// The handheld's platform queries on the simulated console: identity, drive,
// battery, time text and number text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/queries/platform_queries.h"
#include "platform/handheld/upper_memory.h"

namespace corvane {
namespace {

// Each test starts from a reset simulated console with no window and a scripted clock, with upper
// memory closed first so a mapping left by an earlier test cannot serve the register reads.
class HandheldQueriesTest : public testing::Test {
protected:
    void SetUp() override {
        CloseUpperMemory();
        console::Reset();
        console::Config().window = false;
        console::Config().scriptedClock = true;
    }
    // Hardware is restored before the reset, so the next test finds neither the display open nor
    // any settings changed here.
    void TearDown() override {
        RestoreConsoleHardware();
        console::Reset();
    }
    // Opening the 320 by 240 display maps the register block that the identity reads need; its
    // start-up messages are captured only to keep them out of the test output.
    bool OpenDisplay() {
        testing::internal::CaptureStdout();
        const bool ok = TheConsoleDisplay().Open(0, 320, 240, 0);
        testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(HandheldQueriesTest, TheIdentityComesFromTheRegisterBlock) {
    char id[32];
    EXPECT_EQ(ReadHardwareId(id), 0);  // no register block mapped yet
    ASSERT_TRUE(OpenDisplay());
    // Set only after the display is open; all 24 characters must come back unchanged.
    console::Config().hardwareId = "ABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(ReadHardwareId(id), 1);
    EXPECT_STREQ(id, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(console::PeekRegister(0xD02), 0x00);  // the closing writes ran
}

TEST_F(HandheldQueriesTest, AnIdentityThatNeverGetsReadyGivesUp) {
    ASSERT_TRUE(OpenDisplay());
    // With the identity never reporting ready, the read gives up, answers 0 and leaves an empty
    // string rather than stale bytes.
    console::Config().hardwareIdReady = false;
    char id[32];
    EXPECT_EQ(ReadHardwareId(id), 0);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(WaitHardwareIdReady(), 0);
}

TEST_F(HandheldQueriesTest, TheDriveIdentityOrItsFallback) {
    console::Config().driveIdentity = "DRIVE-42";
    EXPECT_STREQ(ReadDriveIdentity().CStr(), "DRIVE-42");
    // Without the drive the query still answers a fixed text instead of failing.
    console::Config().hdaPresent = false;
    EXPECT_STREQ(ReadDriveIdentity().CStr(), "FA17ED");
}

TEST_F(HandheldQueriesTest, BatteryLevels) {
    struct Case { std::uint16_t reading; int percent; };
    // Readings map linearly from 678 (0 %) over 67 steps, truncated: 712 gives trunc(34 * 100 /
    // 67) = 50, 679 gives 1, 745 gives 100, and 746 is held at 100 and 0 at 0, never going past
    // either end.
    const Case cases[] = {{712, static_cast<int>(std::trunc((712 - 678) * 100.0f / 67.0f))},
                          {746, 100}, {745, 100}, {679, 1}, {678, 0}, {0, 0}};
    for (const Case& c : cases) {
        console::Config().battReading = c.reading;
        EXPECT_EQ(ReadBatteryPercent(), c.percent) << c.reading;
    }
    // Without a battery reading the coarse state is used: 0, 1 and 2 give 100, 67 and 33, and 3 or
    // any higher state gives 0.
    console::Config().battPresent = false;
    const int adc[5][2] = {{0, 100}, {1, 67}, {2, 33}, {3, 0}, {7, 0}};
    for (const auto& a : adc) {
        console::Config().adcState = static_cast<std::uint16_t>(a[0]);
        EXPECT_EQ(ReadBatteryPercent(), a[1]) << a[0];
    }
    // With neither source present the answer is 0.
    console::Config().adcPresent = false;
    EXPECT_EQ(ReadBatteryPercent(), 0);
}

TEST(HandheldNumberText, GeneralNumbersWithPrecision10) {
    struct Case { double value; const char* text; };
    // Precision 10 drops the leading zero and any trailing ones; 1e20 falls back to an exponent
    // with nine fraction digits, and 0.0 prints as ".0" while -0.0 prints as "0".
    const Case cases[] = {
        {0.5, ".5"}, {-0.25, "-.25"}, {3.0, "3"}, {100, "100"}, {1234.5678, "1234.5678"},
        {0.0, ".0"}, {-0.0, "0"}, {1e20, "1.000000000e+20"}, {-7, "-7"}, {10, "10"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_STREQ(FormatGeneralNumber(c.value, 10, buffer, sizeof buffer), c.text) << c.value;
    }
}

// The string conversions of the handheld use that form (the desktop keeps its own:
// 0.5 is "0.5" there).
TEST(HandheldNumberText, NumbersBecomeTextInTheGeneralForm) {
    struct Case { double value; const char* text; };
    const Case cases[] = {{0.5, ".5"},   {-0.25, "-.25"}, {1e20, "1.000000000e+20"}, {101.0, "101"},
                          {0.0, "0"},    {-0.0, "0"},     {-1.0, "-1"},              {1234.5678, "1234.5678"},
                          {1e-5, "1.000000000e-05"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(RuntimeString(c.value).CStr(), c.text) << c.value;
        // Appending a number with += must give the same text as building a string from it.
        RuntimeString joined("x=");
        joined += c.value;
        EXPECT_EQ(std::string(joined.CStr()), std::string("x=") + c.text) << c.value;
    }
}

TEST(HandheldTimeText, FieldsGetTwoDigits) {
    // Every field below ten gets a leading zero, as 3 becoming "03".
    EXPECT_STREQ(FormatPlatformTime(2008, 3, 7, 9, 5, 3).CStr(), "2008-03-07 09:05:03");
    EXPECT_STREQ(FormatPlatformTime(2026, 12, 14, 23, 59, 10).CStr(), "2026-12-14 23:59:10");
}

}  // namespace
}  // namespace corvane

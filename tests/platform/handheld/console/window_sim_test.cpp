// The simulator's window, asked for with CORVANE_CONSOLE_WINDOW=1: it opens on an X
// server, or the run ends with the reason and status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/console_sim.h"
#include "tests/support/test_support.h"

namespace corvane::console_test {
namespace {

namespace console = corvane::console;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// In a child process: asks for the window, reads the buttons once (which shows the
// window's events to the console) and ends with status 0 when that returned.
void ReadButtonsWithWindowAskedFor(const char* display) {
    setenv("CORVANE_CONSOLE_WINDOW", "1", 1);
    if (display != nullptr) {
        setenv("DISPLAY", display, 1);
    } else {
        unsetenv("DISPLAY");
    }
    console::Reset();
    const int fd = console::Open("/dev/GPIO", O_RDONLY);
    std::uint8_t word[4];
    if (fd < 0 || console::Read(fd, word, sizeof word) != 4) _exit(3);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

TEST(ConsoleWindowTest, NoXServerOnTheDisplayEndsTheRunWithTheReasonAfterASecondTry) {
    const std::string display = glintmaze_test::DisplayWithoutServer();
    EXPECT_EXIT(ReadButtonsWithWindowAskedFor(display.c_str()), testing::ExitedWithCode(1),
                AllOf(HasSubstr("console: the window did not open (no X server answers on display \"" + display +
                                "\"); trying once more"),
                      HasSubstr("console: cannot open the window: "
                                "no X server answers on display \"" + display + "\""),
                      Not(HasSubstr("headless"))));
}

TEST(ConsoleWindowTest, NoDisplayAtAllEndsTheRunWithTheReason) {
    EXPECT_EXIT(ReadButtonsWithWindowAskedFor(nullptr), testing::ExitedWithCode(1),
                AllOf(HasSubstr("console: cannot open the window: "
                                "DISPLAY is not set"),
                      Not(HasSubstr("trying once more"))));
    EXPECT_EXIT(ReadButtonsWithWindowAskedFor(""), testing::ExitedWithCode(1), HasSubstr("DISPLAY is not set"));
}

// An X server with no other client resets when its last client leaves, and hangs up a
// connection that comes during the reset. SDL's own probe of the server is such a
// client: the window must still open at the first try, every time.
TEST(ConsoleWindowTest, OpensAtTheFirstTryOnAServerWithNoOtherClient) {
    const char* before = std::getenv("DISPLAY");
    const std::string previous = before != nullptr ? before : "";
    const int server = glintmaze_test::StartPrivateDisplay();
    ASSERT_GT(server, 0) << "Xvfb did not start";
    const std::string display = std::getenv("DISPLAY");
    // Each start is a fork of this process (a test run again from its start would
    // start a server of its own).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int start = 1; start <= 30; ++start) {
        EXPECT_EXIT(ReadButtonsWithWindowAskedFor(display.c_str()), testing::ExitedWithCode(0),
                    Not(HasSubstr("console:")))
            << "start " << start;
        if (HasFailure()) break;
    }
    GTEST_FLAG_SET(death_test_style, style);
    glintmaze_test::StopPrivateDisplay(server);
    setenv("DISPLAY", previous.c_str(), 1);
}

}  // namespace
}  // namespace corvane::console_test

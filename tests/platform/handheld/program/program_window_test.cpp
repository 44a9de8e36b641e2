// The handheld program started as `make play-handheld` starts it, with the console's
// window asked for where none can open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing::HasSubstr;

// The run ends at once with status 1 and says why; it neither goes on headless nor
// reaches the program end, whose menu program start would end it with status 0.
TEST(HandheldProgramWindowTest, AWindowThatCannotOpenEndsTheRunWithStatus1) {
    const std::string dir = glintmaze_test::MakeFreshTempDir();
    const std::string display = glintmaze_test::DisplayWithoutServer();
    int status = -1;
    const std::string out = glintmaze_test::RunCommand(
        "CORVANE_CONSOLE_WINDOW=1 DISPLAY=" + display + " CORVANE_CONSOLE_SD=" + dir +
            " CORVANE_CONSOLE_MENU_RECORD=" + dir + "menu.txt SDL_AUDIODRIVER=dummy timeout 120 " +
            GLINTMAZE_HANDHELD_PROGRAM + " 2>&1",
        &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(out, HasSubstr("console: cannot open the window asked for by CORVANE_CONSOLE_WINDOW=1: "
                               "no X server answers on display \"" + display + "\""));
    EXPECT_FALSE(glintmaze_test::FileExists(dir + "menu.txt")) << glintmaze_test::ReadFile(dir + "menu.txt");
    glintmaze_test::RemoveTree(dir);
}

}  // namespace
}  // namespace corvane

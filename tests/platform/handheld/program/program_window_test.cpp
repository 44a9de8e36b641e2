// The handheld program started as a player starts it, by hand or through
// `make play-handheld`: in the console's window, or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace corvane {
namespace {

using glintmaze_test::ChildProcess;
using glintmaze_test::RunCommand;
using testing::HasSubstr;

// Where the window cannot open, the run ends at once with status 1 and says why; it
// neither goes on headless nor reaches the program end, whose menu program start would
// end it with status 0. The hidden console is had only by asking for it.
TEST(HandheldProgramWindowTest, AWindowThatCannotOpenEndsTheRunWithStatus1) {
    const std::string dir = glintmaze_test::MakeFreshTempDir();
    const std::string noServer = glintmaze_test::DisplayWithoutServer();
    const std::string byHand = "env -u CORVANE_CONSOLE_WINDOW -u CORVANE_CONSOLE_CLOCK ";
    const struct {
        std::string settings;
        std::string reason;
    } cases[] = {
        {byHand + "-u DISPLAY", "DISPLAY is not set"},
        {byHand + "DISPLAY=" + noServer, "no X server answers on display \"" + noServer + "\""},
        {"env CORVANE_CONSOLE_WINDOW=1 DISPLAY=" + noServer, "no X server answers on display \"" + noServer + "\""},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = RunCommand(c.settings + " CORVANE_CONSOLE_SD=" + dir + " CORVANE_CONSOLE_MENU_RECORD=" +
                                               dir + "menu.txt SDL_AUDIODRIVER=dummy timeout 120 " +
                                               GLINTMAZE_HANDHELD_PROGRAM + " 2>&1",
                                           &status);
        EXPECT_EQ(status, 1) << c.settings << "\n" << out;
        EXPECT_THAT(out, HasSubstr("console: cannot open the window: " + c.reason +
                                   " (CORVANE_CONSOLE_WINDOW=0 runs the console without one)\n"))
            << c.settings;
        EXPECT_FALSE(glintmaze_test::FileExists(dir + "menu.txt")) << glintmaze_test::ReadFile(dir + "menu.txt");
    }
    glintmaze_test::RemoveTree(dir);
}

// Started with no console settings on a display, the program shows its window at twice
// the console's size, and Escape (both volume buttons) ends it through the menu program
// start, with status 0.
TEST(HandheldProgramWindowTest, StartedByHandItShowsItsWindowAndEscapeEndsIt) {
    const std::string dir = glintmaze_test::MakeFreshTempDir();
    const char* before = std::getenv("DISPLAY");
    const std::string previousDisplay = before != nullptr ? before : "";
    const int server = glintmaze_test::StartPrivateDisplay();
    ASSERT_GT(server, 0) << "Xvfb did not start";
    const char* hidden = std::getenv("CORVANE_CONSOLE_WINDOW");
    const std::string previousHidden = hidden != nullptr ? hidden : "";
    unsetenv("CORVANE_CONSOLE_WINDOW");
    unsetenv("CORVANE_CONSOLE_CLOCK");
    {
        ChildProcess game(GLINTMAZE_HANDHELD_PROGRAM, {},
                          {"CORVANE_CONSOLE_SD=" + dir, "CORVANE_CONSOLE_MENU_RECORD=" + dir + "menu.txt",
                           "SDL_AUDIODRIVER=dummy"});
        setenv("CORVANE_CONSOLE_WINDOW", previousHidden.c_str(), 1);
        EXPECT_TRUE(game.Started());
        std::string id;
        EXPECT_TRUE(glintmaze_test::WaitUntil(
            [&] {
                id = glintmaze_test::TrimEnd(RunCommand("xdotool search --name '^Console$' 2>/dev/null | head -1"));
                return !id.empty();
            },
            30000))
            << game.Output();
        if (!id.empty()) {
            const std::string geometry = RunCommand("xwininfo -id " + id);
            EXPECT_THAT(geometry, HasSubstr("Width: 640"));
            EXPECT_THAT(geometry, HasSubstr("Height: 480"));
            // Pressed once start-up is over: the frame that start-up ends reads the
            // buttons too, and Escape there would end the program before "Init OK".
            EXPECT_TRUE(game.WaitForOutput("Init OK\n", 30000)) << game.Output();
            // Held until the program has seen it: a press and release between two reads
            // of the buttons would go unseen.
            RunCommand("xdotool windowfocus --sync " + id + " keydown Escape");
            EXPECT_EQ(game.WaitForExit(30000), 0) << game.Output();
            RunCommand("xdotool keyup Escape");
            EXPECT_THAT(game.Output(), HasSubstr("Init OK\n"));
            EXPECT_THAT(glintmaze_test::ReadFile(dir + "menu.txt"), HasSubstr("gp2xmenu"));
        }
    }
    glintmaze_test::StopPrivateDisplay(server);
    setenv("DISPLAY", previousDisplay.c_str(), 1);
    glintmaze_test::RemoveTree(dir);
}

}  // namespace
}  // namespace corvane

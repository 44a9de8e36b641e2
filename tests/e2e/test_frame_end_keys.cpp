// The keys that end the desktop program, pressed on its window with xdotool.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using glintmaze_test::ChildProcess;
using glintmaze_test::RunCommand;

// The program reads the keyboard's state once per frame: a press shorter than a frame
// can fall between two reads. Keys are pressed as a person presses them (150 ms
// apart), or held down until the program has ended.
void PressKeys(const std::string& window, const std::string& keys) {
    RunCommand("xdotool key --delay 150 --window " + window + " " + keys + " 2>/dev/null");
}

int HoldKeysUntilExit(ChildProcess& game, const std::string& window, const std::string& keys) {
    RunCommand("xdotool keydown --window " + window + " " + keys + " 2>/dev/null");
    const int status = game.WaitForExit(10000);
    RunCommand("xdotool keyup --window " + window + " " + keys + " 2>/dev/null");
    return status;
}

class FrameEndKeys : public ::testing::Test {
protected:
    std::string program = std::string(GLINTMAZE_BINARY_DIR) + "/glintmaze-desktop";
};

TEST_F(FrameEndKeys, EscapeEndsTheProgram) {
    ChildProcess game(program, {});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000)) << game.Output();
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(HoldKeysUntilExit(game, id, "Escape"), 0);
}

TEST_F(FrameEndKeys, AltF4EndsTheProgram) {
    ChildProcess game(program, {});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000)) << game.Output();
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(HoldKeysUntilExit(game, id, "alt+F4"), 0);
}

TEST_F(FrameEndKeys, OtherKeysDoNotAndTheDebugRunRecordsANormalEnd) {
    const std::string tmp = glintmaze_test::MakeFreshTempDir();
    ChildProcess game(program + "-debug", {}, {"TMPDIR=" + tmp});
    ASSERT_TRUE(game.WaitForOutput("Init OK\n", 20000)) << game.Output();
    const std::string id = glintmaze_test::FindProgramWindow(game.Pid());
    ASSERT_FALSE(id.empty());
    PressKeys(id, "F4 Return space alt");
    // Still running: its window is still there.
    EXPECT_EQ(glintmaze_test::FindProgramWindow(game.Pid()), id);
    EXPECT_EQ(HoldKeysUntilExit(game, id, "Escape"), 0);
    const std::string log = glintmaze_test::ReadFile(tmp + "ErrorLog.txt");
    const std::string record = "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n";
    ASSERT_GE(log.size(), record.size()) << log;
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
    glintmaze_test::RemoveTree(tmp);
}

}  // namespace

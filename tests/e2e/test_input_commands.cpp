// Typed keys and mouse buttons from the X server, sent with xdotool, reach the
// input commands of a running program: line input and the wait for a mouse button.
//
// The program is this test binary itself, started again with the probe below: a
// runtime that runs the commands and writes on standard output what they reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/input_commands.h"
#include "program/runtime_start.h"
#include "tests/support/test_support.h"

namespace {

using glintmaze_test::ChildProcess;
using glintmaze_test::RunCommand;

constexpr char kProbeSwitch[] = "GLINTMAZE_INPUT_PROBE";

std::string ThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The probe: runs only when the test below starts it.
TEST(InputCommandsProbe, DISABLED_Run) {
    if (!std::getenv(kProbeSwitch)) GTEST_SKIP() << "started by the end-to-end test only";
    using namespace corvane;
    runtime.screenWidth = 320;
    runtime.screenHeight = 240;
    runtime.frameRate = 60;
    runtime.exclusiveMouse = 1;
    InitRuntime("", 1, "Glintmaze");
    ShowMousePointer(1);  // as the game does
    // A few frames first: the first ones are slow to draw (more so under the
    // sanitizers), and a key must not come and go within one of them.
    for (int i = 0; i < 5; ++i) EndFrame();
    std::printf("READY\n");
    std::fflush(stdout);

    RuntimeString line;
    ReadLineInput(line, 10, 10);
    std::printf("LINE[%s]\n", line.CStr());
    std::fflush(stdout);

    WaitForMouseButton();
    double x, y, left, right;
    ReadMouseState(x, y, left, right);
    std::printf("BUTTON %g %g %g %g\n", x, y, left, right);
    std::fflush(stdout);
    QuitProgram();
}

TEST(InputCommandsEndToEnd, TypedKeysAndMouseButtonsReachTheCommands) {
#if GLINTMAZE_TEST_UNDER_ASAN
    // Typed keys are read once per frame; the sanitizer build's frames are too slow to
    // keep up with xdotool's typing, so this runs in the release build only.
    GTEST_SKIP() << "timing-bound end-to-end test: release build only";
#endif
    ChildProcess probe(ThisProgram(), {"--gtest_filter=InputCommandsProbe.DISABLED_Run", "--gtest_also_run_disabled_tests"},
                       {std::string(kProbeSwitch) + "=1"});
    ASSERT_TRUE(probe.WaitForOutput("READY\n", 20000)) << probe.Output();
    const std::string id = glintmaze_test::FindProgramWindow(probe.Pid());
    ASSERT_FALSE(id.empty());
    RunCommand("xdotool windowfocus --sync " + id);
    // The program goes on once it knows it has the focus: its title says so.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return glintmaze_test::TrimEnd(RunCommand("xdotool getwindowname " + id)) == "Glintmaze"; }, 10000));

    // Each key is held as long as a person holds it: the program reads the keyboard
    // once per frame.
    RunCommand("xdotool key --delay 300 --window " + id + " h i BackSpace o shift+x Return 2>/dev/null");
    ASSERT_TRUE(probe.WaitForOutput("LINE[hoX]\n", 10000)) << probe.Output();

    RunCommand("xdotool mousemove --window " + id + " 100 80 mousedown 1 sleep 0.3 mouseup 1 2>/dev/null");
    EXPECT_TRUE(probe.WaitForOutput("BUTTON 100 80 1 0\n", 10000)) << probe.Output();
    EXPECT_EQ(probe.WaitForExit(10000), 0);
}

}  // namespace

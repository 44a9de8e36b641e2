// The file requester and the game window: hidden while the dialog is open, back in
// its mode afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/runtime_state.h"
#include "files/file_requester.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_window.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::DisplayTest;

// Each test gets a 320 by 240 windowed display that the runtime points at, and keeps the PATH it
// started with.
class FileRequesterWindow : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
        runtime.renderer = renderer.get();
        runtime.fullScreenMode = 0;
        const char* path = std::getenv("PATH");
        path_ = path ? path : "";
    }
    // Restores PATH and leaves unattended mode set to 1 for the tests that follow.
    void TearDown() override {
        runtime.renderer = nullptr;
        ::setenv("PATH", path_.c_str(), 1);
        ::setenv("GLINTMAZE_UNATTENDED", "1", 1);
        DisplayTest::TearDown();
    }
    std::string path_;
};

TEST_F(FileRequesterWindow, TheWindowHidesWhileTheDialogIsOpenAndComesBack) {
    // The process id makes the title unique, so the search can only find this test's window.
    const std::string title = "RequesterProbe" + std::to_string(::getpid());
    host::SetWindowText(renderer->backend->window, title);
    ASSERT_TRUE(host::IsWindowVisible(renderer->backend->window));

    // A stand-in zenity looks for the game window on the display while it is "open".
    const std::string bin = glintmaze_test::TempDir() + "bin";
    ::mkdir(bin.c_str(), 0700);
    const std::string seen = glintmaze_test::TempDir() + "visible.txt";
    // The fake zenity writes the visible windows bearing the title into visible.txt and prints a
    // path as the chosen file. Putting bin first in PATH and turning off unattended mode makes the
    // requester run this script.
    glintmaze_test::WriteFile(bin + "/zenity", "#!/bin/sh\nxdotool search --onlyvisible --name '" + title + "' > '" +
                                                   seen + "'\necho /levels/one.dat\n");
    ::chmod((bin + "/zenity").c_str(), 0755);
    ::setenv("PATH", (bin + ":" + path_).c_str(), 1);
    ::setenv("GLINTMAZE_UNATTENDED", "0", 1);

    // The requester returns whatever the dialog printed.
    EXPECT_STREQ(ShowFileRequester(1, "Levels|*.dat").CStr(), "/levels/one.dat");
    ASSERT_TRUE(glintmaze_test::FileExists(seen));
    // An empty file means no visible window had the title while the dialog was open.
    EXPECT_EQ(glintmaze_test::ReadFile(seen), "");  // no visible window of that name
    EXPECT_TRUE(host::IsWindowVisible(renderer->backend->window));
    EXPECT_EQ(renderer->fullScreen, 0);
}

TEST_F(FileRequesterWindow, ACancelledDialogAlsoRestoresTheWindow) {
    ::unsetenv("GLINTMAZE_DIALOG_ANSWER");
    // With no dialog answer set, the requester yields NO_FILE, and the window must still be shown
    // and windowed afterwards.
    EXPECT_STREQ(ShowFileRequester(0, "").CStr(), "NO_FILE");
    EXPECT_TRUE(host::IsWindowVisible(renderer->backend->window));
    EXPECT_EQ(renderer->fullScreen, 0);
}

}  // namespace
}  // namespace corvane

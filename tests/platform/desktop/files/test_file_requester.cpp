/*
 * Tests ShowFileRequester, which answers the chosen path or "NO_FILE" and logs each request in
 * host::FileDialogLog. The tests inspect the open flag and filters in that log, and SetUp clears
 * it first. With GLINTMAZE_DIALOG_ANSWER set, that answer comes back. Without it, an unattended
 * run is cancelled. FakeTool makes the run attended and puts a shell script named zenity or
 * kdialog first on PATH, and the arguments the script recorded are compared with the expected
 * command line. TearDown resets the dialog variables, PATH and the working directory, so each test
 * starts from the same environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/file_requester.h"
#include "platform/desktop/host/host_dialog.h"
#include "platform/desktop/host/host_process.h"
#include "tests/support/test_support.h"

using namespace corvane;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

class FileRequester : public testing::Test {
protected:
    // Keeps the working directory and PATH for TearDown to restore; an unset PATH is kept as an
    // empty string.
    void SetUp() override {
        host::FileDialogLog().clear();
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
        const char* path = std::getenv("PATH");
        path_ = path ? path : "";
    }
    // Unattended mode is set back to "1" here whatever it was before, because FakeTool and the
    // no-tool test turn it off.
    void TearDown() override {
        ::unsetenv("GLINTMAZE_DIALOG_ANSWER");
        ::setenv("GLINTMAZE_UNATTENDED", "1", 1);
        ::setenv("PATH", path_.c_str(), 1);
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    }

    // A stand-in for a dialog tool: records its arguments, prints `answer` and ends
    // with `status`. Attended runs find it first on the PATH.
    void FakeTool(const std::string& name, const std::string& answer, int status) {
        // Each tool name gets its own folder, and mkdir's result is ignored. A second FakeTool for
        // the same name overwrites the script in place.
        const std::string bin = TempDir() + "bin-" + name;
        ::mkdir(bin.c_str(), 0700);
        const std::string script = bin + "/" + name;
        // The script writes every argument on its own line of tool-args.txt, replacing the last
        // record, then prints the answer and exits with the given status.
        WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + TempDir() +
                              "tool-args.txt'\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(status) + "\n");
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("GLINTMAZE_UNATTENDED", "0", 1);
    }
    static std::string ToolArguments() { return ReadFile(TempDir() + "tool-args.txt"); }

    std::string cwd_;
    std::string path_;
};

// Flattens the filters in order as "(description|patterns)" so a whole list compares as one
// string; no filters give "".
std::string Filters(const host::FileDialogRequest& r) {
    std::string out;
    for (const host::FileFilter& f : r.filters) out += "(" + f.description + "|" + f.patterns + ")";
    return out;
}

}  // namespace

TEST_F(FileRequester, UnattendedItIsCancelledAndAnswersNoFile) {
    ::unsetenv("GLINTMAZE_DIALOG_ANSWER");
    // With no scripted answer the request ends cancelled, yet it is still logged once, as an open
    // dialog for flag 1.
    EXPECT_STREQ(ShowFileRequester(1, "Levels|*.dat").CStr(), "NO_FILE");
    ASSERT_EQ(host::FileDialogLog().size(), 1u);
    EXPECT_TRUE(host::FileDialogLog()[0].open);
}

TEST_F(FileRequester, AScriptedAnswerComesBackWithForwardSlashes) {
    ::setenv("GLINTMAZE_DIALOG_ANSWER", "C:\\Games\\level1.dat", 1);
    EXPECT_STREQ(ShowFileRequester(1, "").CStr(), "C:/Games/level1.dat");
}

TEST_F(FileRequester, TheFilterTextBecomesDescriptionAndPatternPairs) {
    struct Case {
        std::string filter;
        std::string pairs;
    };
    // A description with no patterns gets empty patterns, a trailing bar adds no entry, and an
    // empty filter gives none. In the long case "Long|" uses 5 of the 1022 characters, leaving
    // 1017 x's.
    const Case cases[] = {
        {"Images|*.bmp;*.png|All files|*.*", "(Images|*.bmp;*.png)(All files|*.*)"},
        {"Just a description", "(Just a description|)"},
        {"Levels|*.dat|", "(Levels|*.dat)"},
        {"", ""},
        // Two bars in a row end the list, as two zero bytes would.
        {"A||B|*.b", "(A|)"},
        {"A|*.a||B|*.b", "(A|*.a)"},
        // Only the first 1022 characters fit the filter buffer.
        {"Long|" + std::string(2000, 'x'), "(Long|" + std::string(1017, 'x') + ")"},
    };
    for (const Case& c : cases) {
        host::FileDialogLog().clear();
        ShowFileRequester(1, c.filter.c_str());
        ASSERT_EQ(host::FileDialogLog().size(), 1u);
        // Only the first 40 characters of the filter go into a failure message, which keeps the
        // 2000-character case readable.
        EXPECT_EQ(Filters(host::FileDialogLog()[0]), c.pairs) << c.filter.substr(0, 40);
    }
}

// Only 0 asks for a save dialog; -1 and NaN both open, so any non-zero flag, NaN included, counts
// as open.
TEST_F(FileRequester, TheOpenFlagChoosesBetweenOpenAndSave) {
    ShowFileRequester(0, "");
    ShowFileRequester(-1, "");
    ShowFileRequester(std::numeric_limits<double>::quiet_NaN(), "");
    ASSERT_EQ(host::FileDialogLog().size(), 3u);
    EXPECT_FALSE(host::FileDialogLog()[0].open);
    EXPECT_TRUE(host::FileDialogLog()[1].open);
    EXPECT_TRUE(host::FileDialogLog()[2].open);
}

TEST_F(FileRequester, ZenityIsAskedInTheCurrentDirectoryAndItsAnswerUsed) {
    const std::string start = TempDir() + "start";
    ASSERT_EQ(::mkdir(start.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(start.c_str()), 0);
    // The fake zenity answers with backslashes, which come back as forward slashes, as with a
    // scripted answer.
    FakeTool("zenity", "C:\\Games\\level1.dat", 0);

    EXPECT_STREQ(ShowFileRequester(0, "Levels|*.dat;*.lvl|Everything|*.*").CStr(), "C:/Games/level1.dat");
    // --save appears only for flag 0. --filename is the working directory with a trailing slash.
    // Each filter becomes "description | patterns" with semicolons turned into spaces.
    EXPECT_EQ(ToolArguments(),
              "--file-selection\n"
              "--save\n"
              "--filename=" + start + "/\n"
              "--file-filter=Levels | *.dat *.lvl\n"
              "--file-filter=Everything | *.*\n");
    // Asking the tool must leave the process's working directory where it was.
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), start);

    // Cancelled: the tool ends with status 1 and prints nothing useful.
    FakeTool("zenity", "", 1);
    // A non-zero exit counts as cancelled, even though the script still prints a line. For flag 1
    // the arguments carry no --save.
    EXPECT_STREQ(ShowFileRequester(1, "Levels|*.dat").CStr(), "NO_FILE");
    EXPECT_EQ(ToolArguments(), "--file-selection\n--filename=" + start + "/\n--file-filter=Levels | *.dat\n");
}

TEST_F(FileRequester, KdialogServesWhenThereIsNoZenity) {
    FakeTool("kdialog", "/home/player/save 1.dat", 0);
    // The fake kdialog is first on PATH, but /usr/bin and /bin stay on it, so an installed zenity
    // would be chosen and the test is skipped.
    if (host::FindProgram("zenity") != "") GTEST_SKIP() << "a real zenity is installed";
    EXPECT_STREQ(ShowFileRequester(1, "Saves|*.dat|All|*.*").CStr(), "/home/player/save 1.dat");
    // kdialog gets --getopenfilename, the start folder and each filter as "patterns|description".
    // Its answer, with a space in it, comes back unchanged.
    EXPECT_EQ(ToolArguments(), "--getopenfilename\n" + cwd_ + "/\n*.dat|Saves\n*.*|All\n");
}

TEST_F(FileRequester, WithoutAnyDialogToolItCountsAsCancelled) {
    const std::string empty = TempDir() + "nothing";
    ::mkdir(empty.c_str(), 0700);
    ::setenv("PATH", empty.c_str(), 1);
    ::setenv("GLINTMAZE_UNATTENDED", "0", 1);
    // PATH holds only an empty folder and the run is attended, so no tool is found and the request
    // counts as cancelled.
    EXPECT_STREQ(ShowFileRequester(1, "A|*.a").CStr(), "NO_FILE");
}

/*
 * Tests RunProgram and ShutdownAndRunProgram by starting real programs and shell or python3
 * one-liners, then checking the files they leave under TempDir. RunProgram takes the command text
 * as a RuntimeString and a wait flag, and answers 1.0 when the program started and 0.0 when it
 * could not. Its last argument gets the exit code when waiting, or 0 otherwise. The command line
 * is split by Windows quoting rules and run without a shell. ShutdownAndRunProgram ends the
 * process, so it runs inside EXPECT_EXIT and the parent checks what the child left behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/line_file_cache.h"
#include "files/program_launch.h"
#include "tests/support/end_record.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WaitUntil;
using glintmaze_test::WriteFile;

namespace {

std::string Path(const std::string& name) { return TempDir() + name; }

// The command text as the program hands it over: a variable the command may change.
RuntimeString& Line(const std::string& text) {
    // One static string is reused, so each call overwrites the text behind the reference the last
    // call returned.
    static RuntimeString line;
    line = text.c_str();
    return line;
}

// A shell script that writes each of its arguments on a line of `out`.
std::string ArgumentRecorder(const std::string& script, const std::string& out) {
    // The record is rewritten on each run, one argument per line, so an empty argument shows as an
    // empty line.
    WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

}  // namespace

TEST(RunProgram, WaitsForTheExitCodeOfRealPrograms) {
    struct Case {
        std::string commandLine;
        double exitCode;
    };
    // Leading tabs and runs of spaces between arguments are skipped when the line is split.
    const Case cases[] = {
        {"/bin/true", 0},
        {"/bin/false", 1},
        {"true", 0},  // found on the PATH
        {"/bin/sh -c \"exit 7\"", 7},
        {"\t /bin/sh  -c   \"exit 200\"  ", 200},
        // Exit statuses are 8 bits here: -1 comes back as 255, read unsigned.
        {"python3 -c \"raise SystemExit(-1)\"", 255},
        // A program a signal ended: 128 + the signal, as shells report it.
        {"/bin/sh -c \"kill -9 $$\"", 137},
    };
    for (const Case& c : cases) {
        // -5 is a code no case expects, so a call that left it untouched would fail.
        double code = -5;
        EXPECT_EQ(RunProgram(Line(c.commandLine), 1, 1, code), 1.0) << c.commandLine;
        EXPECT_EQ(code, c.exitCode) << c.commandLine;
    }
    // Any flag other than 0, a NaN too, means wait.
    double code = -5;
    // NaN as the wait flag still waits, and the exit code 1 of /bin/false comes back.
    EXPECT_EQ(RunProgram(Line("/bin/false"), std::numeric_limits<double>::quiet_NaN(), 0, code), 1.0);
    EXPECT_EQ(code, 1.0);
}

TEST(RunProgram, AProgramThatCannotStartAnswersZero) {
    WriteFile(Path("not-executable.sh"), "#!/bin/sh\nexit 0\n");
    ::mkdir(Path("folder").c_str(), 0700);
    // Empty and blank lines, a missing path, a name not on PATH, a script without execute
    // permission and a folder all fail to start. Each answers 0 and resets code from 42 to 0.
    for (const std::string& commandLine :
         {std::string(""), std::string("   "), std::string("/no/such/program"), std::string("no-such-program-xyz"),
          Path("not-executable.sh"), Path("folder")}) {
        double code = 42;
        EXPECT_EQ(RunProgram(Line(commandLine), 1, 1, code), 0.0) << commandLine;
        EXPECT_EQ(code, 0.0) << commandLine;
    }
}

TEST(RunProgram, TheCommandLineIsSplitTheWindowsWayAndNoShellSeesIt) {
    const std::string out = Path("args.txt");
    const std::string folder = Path("my games");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string script = ArgumentRecorder(folder + "/record args.sh", out);
    // The quoted script path keeps its space. In the command text, a\"b gives a"b, "c\\" gives c\,
    // and d\\e keeps both backslashes because no quote follows them. "" gives an empty argument,
    // and doubled quotes inside quotes give one quote. ${IFS}, $HOME, backticks and single quotes
    // arrive as literal text.
    const std::string commandLine = "\"" + script +
                                    "\" plain \"two words\" a\\\"b \"c\\\\\" d\\\\e \"\" "
                                    "\"say \"\"hi\"\"\" ;touch${IFS}pwned $HOME `id` 'q'";
    double code = -1;
    ASSERT_EQ(RunProgram(Line(commandLine), 1, 1, code), 1.0);
    EXPECT_EQ(code, 0.0);
    EXPECT_EQ(ReadFile(out),
              "plain\n"
              "two words\n"
              "a\"b\n"
              "c\\\n"
              "d\\\\e\n"
              "\n"
              "say \"hi\"\n"
              ";touch${IFS}pwned\n"
              "$HOME\n"
              "`id`\n"
              "'q'\n");
    // No shell read the text, so the ;touch part created no file in the working directory.
    EXPECT_FALSE(glintmaze_test::FileExists("pwned"));
}

TEST(RunProgram, WithoutWaitingTheProgramRunsOnAndLeavesNoZombie) {
    const std::string done = Path("done.txt");
    const std::string commandLine = "/bin/sh -c \"sleep 0.3; echo done > '" + done + "'\"";
    double code = 99;
    RuntimeString& line = Line(commandLine);
    ASSERT_EQ(RunProgram(line, 0, 1, code), 1.0);
    EXPECT_EQ(code, 0.0);
    // Without waiting, RunProgram answers 1, sets code to 0 and leaves the command variable
    // unchanged.
    EXPECT_STREQ(line.CStr(), commandLine.c_str());  // the desktop leaves the text as it was
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(done) == "done\n"; }, 10000));

    // Once it has ended, the next start reaps it.
    ::usleep(100 * 1000);
    // The pause gives the shell time to exit after writing; the next RunProgram call is then
    // expected to reap it.
    ASSERT_EQ(RunProgram(Line("/bin/true"), 1, 1, code), 1.0);
    // No ended child is left waiting to be reaped (other children of the test
    // process, such as its X server, may still be running).
    int status = 0;
    // With WNOHANG, waitpid answers 0 when children exist but none has ended, and -1 when there
    // are none. A positive pid would be an ended child nobody reaped.
    EXPECT_LE(::waitpid(-1, &status, WNOHANG), 0);
}

TEST(RunProgram, OnlyTheStandardHandlesAreInherited) {
    // open without O_CLOEXEC makes a descriptor a child inherits by default, and dup2 adds a
    // second at 57 that is inheritable too. Neither may reach the program.
    const int fd = ::open(Path("open.txt").c_str(), O_WRONLY | O_CREAT, 0600);  // inheritable
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, 57), 57);
    const std::string out = Path("fds.txt");
    double code = -1;
    // The child lists its own /proc/self/fd sorted as numbers. The list must start with 0 1 2 and
    // must not contain 57.
    const std::string commandLine = "python3 -c \"import os; open(r'" + out +
                                    "', 'w').write(' '.join(sorted(os.listdir('/proc/self/fd'), key=int)))\"";
    ASSERT_EQ(RunProgram(Line(commandLine), 1, 1, code), 1.0);
    EXPECT_EQ(code, 0.0);
    const std::string fds = ReadFile(out);
    EXPECT_EQ(fds.find("57"), std::string::npos) << fds;
    EXPECT_EQ(fds.rfind("0 1 2", 0), 0u) << fds;
    ::close(57);
    ::close(fd);
}

TEST(ShutdownAndRunProgram, HandsOverAndEndsWithoutAnEndRecordButWritesFilesBack) {
    const std::string started = Path("started.txt");
    const std::string lines = Path("lines.txt");
    // Clears earlier end records, so -1 from EndRecordCode after the exit shows that the child
    // wrote none.
    glintmaze_test::ForgetEndRecords();
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            WriteLineFileText(lines.c_str(), 0, "saved");
            ShutdownAndRunProgram(("/bin/sh -c \"echo started > '" + started + "'\"").c_str());
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(glintmaze_test::EndRecordCode(), -1);
    // The line written through the cache is on disk, ending in CR LF, after the child exited.
    EXPECT_EQ(ReadFile(lines), "saved\r\n");
    // The started shell outlives the exited process, so its file is awaited rather than checked at
    // once.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(started) == "started\n"; }, 10000));
}

TEST(ShutdownAndRunProgram, EndsEvenWhenTheProgramCannotStart) {
    // A program that cannot start still ends the process, with code 0.
    EXPECT_EXIT(ShutdownAndRunProgram("/no/such/program"), testing::ExitedWithCode(0), "");
}

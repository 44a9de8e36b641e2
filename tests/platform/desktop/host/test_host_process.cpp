/*
 * Checks two process helpers: SplitCommandLine, which breaks a command line into arguments by
 * Windows quoting rules, and FindProgram, which resolves a program name to a path. The second test
 * changes the working directory and PATH for a while and restores both at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/desktop/host/host_process.h"
#include "tests/support/test_support.h"

namespace host = corvane::host;

TEST(CommandLineSplitting, FollowsTheWindowsRules) {
    struct Case {
        const char* commandLine;
        std::vector<std::string> args;
    };
    // Backslashes stay literal unless a quote follows them; in an argument, 2n backslashes before
    // a quote give n backslashes, and the quote then groups, so the text a\\"b c" gives a\b c,
    // while in the program name the backslashes stay as written.
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b\tc  ", {"prog", "a", "b", "c"}},
        // The program name: quotes group, backslashes stay.
        {"\"C:\\Program Files\\game.exe\" -x", {"C:\\Program Files\\game.exe", "-x"}},
        {"C:\\dir\\\"x y\"\\p.exe a", {"C:\\dir\\x y\\p.exe", "a"}},
        {"a\\\\\"b c\"", {"a\\\\b c"}},
        // Arguments: quotes group, and backslashes count only before a quote.
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"\"", {"p", ""}},
        {"p \"\" \"\"", {"p", "", ""}},
        {"p a\\\"b", {"p", "a\"b"}},
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p \"a\\\\\"", {"p", "a\\"}},
        {"p \"a \"\"quoted\"\" word\"", {"p", "a \"quoted\" word"}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"p trailing\\", {"p", "trailing\\"}},
        {"p 'single quotes' $x ;|&", {"p", "'single", "quotes'", "$x", ";|&"}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::SplitCommandLine(c.commandLine), c.args) << c.commandLine;
}

TEST(FindProgram, SearchesThePathButNeverTheCurrentDirectory) {
    // An absolute path comes back unchanged when the file exists, an empty or unknown name gives
    // an empty string, and a bare name is found through PATH.
    EXPECT_EQ(host::FindProgram("/bin/sh"), "/bin/sh");
    EXPECT_EQ(host::FindProgram("/no/such/tool"), "");
    EXPECT_EQ(host::FindProgram(""), "");
    const std::string sh = host::FindProgram("sh");
    EXPECT_FALSE(sh.empty());
    EXPECT_EQ(sh.back(), 'h');
    EXPECT_EQ(host::FindProgram("no-such-tool-anywhere"), "");

    // An empty PATH entry would mean the current directory: it is skipped.
    const std::string dir = glintmaze_test::TempDir();
    glintmaze_test::WriteFile(dir + "cwd-only-tool", "#!/bin/sh\n");
    ::chmod((dir + "cwd-only-tool").c_str(), 0755);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string path = std::getenv("PATH");
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ::setenv("PATH", ":/usr/bin:/bin", 1);
    EXPECT_EQ(host::FindProgram("cwd-only-tool"), "");
    ::setenv("PATH", (dir + ":/usr/bin").c_str(), 1);
    EXPECT_EQ(host::FindProgram("cwd-only-tool"), dir + "cwd-only-tool");
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(::chdir(cwd), 0);
}

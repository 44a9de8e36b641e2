/*
 * Checks the directory commands against the real file system: wildcard matching, ListFiles,
 * changing and querying the current directory, FileExists and CopyFileContents. Tests that change
 * the current directory use the Directories fixture, which records it in SetUp and restores it in
 * TearDown so later tests start where they expect. All files and folders are made under TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/runtime_array.h"
#include "core/runtime_string.h"
#include "files/directories.h"
#include "tests/support/test_support.h"

using namespace corvane;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

// Keeps the process's current directory as it was.
class Directories : public testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        // getcwd needs the 4096-byte buffer to hold the path; a longer path fails the assertion
        // rather than being cut short.
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        saved_ = buf;
    }
    // Restoring matters most after the test that deletes its own current directory.
    void TearDown() override { ASSERT_EQ(::chdir(saved_.c_str()), 0); }
    static std::string Path(const std::string& name) { return TempDir() + name; }

private:
    std::string saved_;
};

// Copies the first size0 names into std::string for comparison.
std::vector<std::string> Names(const RuntimeArray<RuntimeString>& a) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < a.size0; ++i) out.emplace_back(a.At(i).CStr());
    return out;
}

}  // namespace

// Letters match without case for ASCII only, a question mark matches one character but not a dot,
// and a star may match nothing. The long run of x checks that a star needing much backtracking
// still ends with no match.
TEST(Wildcards, MatchAsTheListCommandFilters) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"a*c", "abc", true},
        {"a*c", "ac", true},
        {"a*c", "abxc", true},
        {"a*c", "abcd", false},
        {"a*c", "abcbc", true},  // the star resumes past the first "c"
        {"*.BMP", "title.bmp", true},
        {"*.BMP", "TITLE.Bmp", true},
        {"*.BMP", "title.bmpx", false},
        {"B?D", "bad", true},
        {"B?D", "b.d", false},
        {"?", ".", false},
        {"*", "anything.at.all", true},
        {"*", "", true},
        {"**", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.*", "noext", false},
        {"*.*", "a.b", true},
        {"*.*", ".hidden", true},
        {"a**b*?", "aXbYZ", true},
        {"a*b?", "ab", false},
        {"*x", "xxxxxxxxxxxxxxxxxxxxy", false},
        {"\xC9*", "\xE9t\xE9", false},  // only ASCII letters ignore case
        {"\xE9*", "\xE9t\xE9", true},
        {"[a]", "[A]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST_F(Directories, ListFilesPutsEveryFolderFirstThenTheMatchingFiles) {
    const std::string dir = Path("list");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/gfx").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/sfx.png").c_str(), 0700), 0);  // a folder whatever its name
    WriteFile(dir + "/a.png", "");
    WriteFile(dir + "/B.PNG", "");
    WriteFile(dir + "/notes.txt", "");
    ASSERT_EQ(::symlink("gfx", (dir + "/link").c_str()), 0);  // counts as the folder it names
    ASSERT_EQ(::chdir(dir.c_str()), 0);

    RuntimeArray<RuntimeString> names;
    // The answer packs two counts: folders times 65536 plus matching files. Here that is 5 folders
    // (., .., gfx, sfx.png and link) and 2 files, so 5 * 65536 + 2.
    EXPECT_EQ(ListFiles("*.PNG", names), 5.0 * 65536 + 2);
    const std::vector<std::string> got = Names(names);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.begin() + 5),
              (std::set<std::string>{".", "..", "gfx", "sfx.png", "link"}));
    EXPECT_EQ(std::set<std::string>(got.begin() + 5, got.end()), (std::set<std::string>{"a.png", "B.PNG"}));

    // Both groups keep the order in which the system lists the entries.
    const std::string listed = "\n" + glintmaze_test::RunCommand("ls -f -1");
    // ls -f lists in directory order without sorting, and each name's place in its output sets the
    // order that both groups must follow.
    auto position = [&](const std::string& n) { return listed.find("\n" + n + "\n"); };
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < 5; ++i)
        if (got[i] != "." && got[i] != "..") folders.push_back(got[i]);
    for (std::size_t i = 0; i + 1 < folders.size(); ++i) EXPECT_LT(position(folders[i]), position(folders[i + 1]));
    EXPECT_LT(position(got[5]), position(got[6]));

    // With a pattern nothing matches, the folders are still listed.
    EXPECT_EQ(ListFiles("*.wav", names), 5.0 * 65536);
    EXPECT_EQ(names.size0, 5);
}

// With a current directory that has been removed, ListFiles answers 0 and empties an array that
// already held three entries.
TEST_F(Directories, ListFilesOfAFolderThatIsGoneAnswersZero) {
    const std::string dir = Path("gone");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ASSERT_EQ(::rmdir(dir.c_str()), 0);
    RuntimeArray<RuntimeString> names;
    names.Dimension(3);
    EXPECT_EQ(ListFiles("*", names), 0.0);
    EXPECT_EQ(names.size0, 0);
    // Nor can anybody say where the program now is.
    EXPECT_STREQ(QueryCurrentDirectory().CStr(), "");
}

TEST_F(Directories, TheCurrentDirectoryEndsInOneSlashAndChangesAsAsked) {
    const std::string dir = Path("here");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    EXPECT_EQ(ChangeCurrentDirectory(dir.c_str()), 1.0);
    char real[4096];
    // realpath resolves any links in TempDir, so the answer can be compared with the resolved path
    // that QueryCurrentDirectory gives.
    ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), std::string(real) + "/");
    // Windows separators are understood.
    EXPECT_EQ(ChangeCurrentDirectory("sub\\..\\sub"), 1.0);
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), std::string(real) + "/sub/");
    // A failed change answers 0 and leaves the directory where it was.
    EXPECT_EQ(ChangeCurrentDirectory("no-such-folder"), 0.0);
    EXPECT_EQ(ChangeCurrentDirectory(""), 0.0);
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), std::string(real) + "/sub/");

    EXPECT_EQ(ChangeCurrentDirectory("/"), 1.0);
    // The root keeps its single slash, with none added.
    EXPECT_STREQ(QueryCurrentDirectory().CStr(), "/");
}

TEST_F(Directories, FileExistsOnlyForFilesThatOpen) {
    WriteFile(Path("there.txt"), "x");
    ::mkdir(Path("folder").c_str(), 0700);
    EXPECT_EQ(corvane::FileExists(Path("there.txt").c_str()), 1.0);
    EXPECT_EQ(corvane::FileExists(Path("THERE.TXT").c_str()), 1.0);  // names ignore case, as on Windows
    // A folder does not count, even though it exists.
    EXPECT_EQ(corvane::FileExists(Path("folder").c_str()), 0.0);
    EXPECT_EQ(corvane::FileExists(Path("missing").c_str()), 0.0);
    EXPECT_EQ(corvane::FileExists(""), 0.0);
}

TEST_F(Directories, CopyFileContentsCopiesEveryByteAndReplacesTheTarget) {
    std::string big;
    // Three whole 4096-byte blocks plus 17 bytes, with varying values, so a dropped or repeated
    // block changes the result.
    for (int i = 0; i < 3 * 4096 + 17; ++i) big += static_cast<char>(i * 7 + i / 256);
    WriteFile(Path("source.bin"), big);
    // The target is longer than the source, so the copy must cut it down, not just overwrite its
    // start.
    WriteFile(Path("target.bin"), std::string(50000, 'o'));
    CopyFileContents(Path("source.bin").c_str(), Path("target.bin").c_str());
    EXPECT_EQ(ReadFile(Path("target.bin")), big);

    WriteFile(Path("empty.bin"), "");
    // An empty source still creates an empty target.
    CopyFileContents(Path("empty.bin").c_str(), Path("copy.bin").c_str());
    EXPECT_TRUE(glintmaze_test::FileExists(Path("copy.bin")));
    EXPECT_EQ(ReadFile(Path("copy.bin")), "");
}

TEST_F(Directories, CopyFileContentsThatCannotCopyLeavesThingsAlone) {
    // A source that does not open leaves the target alone.
    WriteFile(Path("keep.bin"), "keep");
    CopyFileContents(Path("missing.bin").c_str(), Path("keep.bin").c_str());
    EXPECT_EQ(ReadFile(Path("keep.bin")), "keep");

    // A target that cannot be created: nothing is made.
    WriteFile(Path("src.bin"), "data");
    CopyFileContents(Path("src.bin").c_str(), Path("no-folder/dst.bin").c_str());
    EXPECT_FALSE(glintmaze_test::FileExists(Path("no-folder/dst.bin")));

    // A file copied onto itself, under any of its names, stays whole.
    CopyFileContents(Path("src.bin").c_str(), Path("src.bin").c_str());
    EXPECT_EQ(ReadFile(Path("src.bin")), "data");
    ASSERT_EQ(::link(Path("src.bin").c_str(), Path("hard.bin").c_str()), 0);
    // hard.bin is a second name for src.bin, so this is again a copy onto itself.
    CopyFileContents(Path("hard.bin").c_str(), Path("src.bin").c_str());
    EXPECT_EQ(ReadFile(Path("src.bin")), "data");
}

TEST_F(Directories, ACopyThatFailsPartWayLeavesNoPartialTarget) {
    // A kernel attribute file claims 4096 bytes and delivers a few: the first block
    // cannot be read whole.
    const char* source = "/sys/devices/system/cpu/online";
    struct stat st {};
    if (::stat(source, &st) != 0 || st.st_size <= static_cast<off_t>(ReadFile(source).size()))
        GTEST_SKIP() << "no attribute file that claims more than it holds";
    WriteFile(Path("old.bin"), "old contents");
    CopyFileContents(source, Path("old.bin").c_str());
    // The old target is removed, not left holding its old or partial contents.
    EXPECT_FALSE(glintmaze_test::FileExists(Path("old.bin")));
}

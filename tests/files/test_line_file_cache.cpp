/*
 * Tests for the line-file cache, which holds the lines of one selected file at a time. Reads,
 * writes and number conversions all go through `lineFileCache`. A changed file reaches the disk,
 * every line ended by CR LF, only when another file is selected or `Select(nullptr)` is called. A
 * write-back that fails is kept pending and tried again by later write-backs or by
 * `RetryPendingWriteBacks`. A missing file sets `runtime.errorCode` to 3, and a line index outside
 * 0 to 255 sets it to 7.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/line_file_cache.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using files_test::BuildContainer;
using files_test::Member;
using files_test::PackLzo1;
using glintmaze_test::FileExists;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

class LineFiles : public testing::Test {
protected:
    // Several tests compare `errorCode` to exact values, so each test starts from 0.
    void SetUp() override { runtime.errorCode = 0; }
    void TearDown() override {
        // Deselecting writes back whatever the test left changed, so no cached file carries into
        // the next test. Retrying then empties the pending list where the disk now allows it.
        lineFileCache.Select(nullptr);
        RetryPendingWriteBacks();
        runtime.errorCode = 0;
    }
    static std::string Path(const std::string& name) { return TempDir() + name; }
    static RuntimeString Name(const std::string& name) { return RuntimeString(Path(name).c_str()); }

    // Goes through the call that takes an integer index. The code it returns is handed back only
    // when the caller asks for it.
    static std::string Read(const std::string& name, std::int32_t index, double* code = nullptr) {
        RuntimeString text;
        const double c = ReadLineFileText(Name(name), index, text);
        if (code) *code = c;
        return text.CStr();
    }
};

}  // namespace

TEST_F(LineFiles, ReadsLinesEndedByCrLfOrLfAndWritesBackWithCrLf) {
    WriteFile(Path("levels.txt"), "first\r\nsecond\nthird");
    double code = -1;
    // Code 0 means the line existed. The same code comes back below for a line past the end, where
    // the text is NO_DATA instead.
    EXPECT_EQ(Read("levels.txt", 0, &code), "first");
    EXPECT_EQ(code, 0.0);
    EXPECT_EQ(Read("levels.txt", 1), "second");
    EXPECT_EQ(Read("levels.txt", 2), "third");
    EXPECT_EQ(Read("levels.txt", 3, &code), "NO_DATA");
    EXPECT_EQ(code, 0.0);
    // Three lines were read, so the highest index held is 2.
    EXPECT_EQ(lineFileCache.highestLineIndex, 2);

    // Nothing reaches the disk until another file is selected.
    WriteLineFileText(Name("levels.txt"), 1, "SECOND");
    EXPECT_EQ(ReadFile(Path("levels.txt")), "first\r\nsecond\nthird");
    EXPECT_EQ(Read("levels.txt", 1), "SECOND");
    WriteFile(Path("other.txt"), "x\n");
    EXPECT_EQ(Read("other.txt", 0), "x");
    // Reading other.txt selected it, which wrote levels.txt back. The last line, "third", had no
    // line end in the file but gets CR LF like the others.
    EXPECT_EQ(ReadFile(Path("levels.txt")), "first\r\nSECOND\r\nthird\r\n");
    EXPECT_EQ(lineFileCache.dirty, 0);
    // An unchanged file is not rewritten.
    EXPECT_EQ(Read("levels.txt", 0), "first");
    EXPECT_EQ(ReadFile(Path("other.txt")), "x\n");
    EXPECT_EQ(runtime.errorCode, 0.0);
}

TEST_F(LineFiles, TrailingControlBytesAreTrimmedButBlanksAndHighBytesStay) {
    WriteFile(Path("trim.txt"), " \t\nx\xE9\n\t\r\n  \nend\x01\x1F\n");
    EXPECT_EQ(Read("trim.txt", 0), " ");
    EXPECT_EQ(Read("trim.txt", 1), "x\xE9");
    // "\t\r" trims to nothing, and an empty line reads as NO_DATA, just like a line past the end.
    EXPECT_EQ(Read("trim.txt", 2), "NO_DATA");
    EXPECT_EQ(Read("trim.txt", 3), "  ");
    // The trailing 0x01 and 0x1F are control bytes and are trimmed. Blanks and 0xE9 are not.
    EXPECT_EQ(Read("trim.txt", 4), "end");
}

TEST_F(LineFiles, WritingANewFileCreatesItAtWriteBackWithEmptyLinesBelow) {
    WriteLineFileText(Name("new.txt"), 5, "text");
    // The first command could not find the file: error 3 once, the program goes on.
    EXPECT_EQ(runtime.errorCode, 3.0);
    runtime.errorCode = 0;
    WriteLineFileText(Name("new.txt"), 2, "two");
    EXPECT_EQ(runtime.errorCode, 0.0);
    // Both writes are still only in the cache.
    EXPECT_FALSE(FileExists(Path("new.txt")));
    lineFileCache.Select(nullptr);
    EXPECT_EQ(ReadFile(Path("new.txt")), "\r\n\r\ntwo\r\n\r\n\r\ntext\r\n");

    // A changed cache holding nothing but line 0 writes one line.
    WriteLineFileText(Name("one.txt"), 0, "only");
    lineFileCache.Select(nullptr);
    EXPECT_EQ(ReadFile(Path("one.txt")), "only\r\n");
}

TEST_F(LineFiles, AMissingFileAnswersNoFileOnceThenNoData) {
    double code = -1;
    EXPECT_EQ(Read("missing.txt", 0, &code), "NO_FILE");
    EXPECT_EQ(code, 3.0);
    EXPECT_EQ(runtime.errorCode, 3.0);
    runtime.errorCode = 0;
    // The name stays cached with no lines.
    EXPECT_EQ(Read("missing.txt", 0, &code), "NO_DATA");
    EXPECT_EQ(code, 0.0);
    EXPECT_EQ(runtime.errorCode, 0.0);
    // A folder does not open as a file.
    ::mkdir(Path("folder.txt").c_str(), 0700);
    EXPECT_EQ(Read("folder.txt", 0, &code), "NO_FILE");
    EXPECT_EQ(code, 3.0);
}

TEST_F(LineFiles, IndexesOutside0To255AreRefusedWithoutTouchingTheCache) {
    WriteFile(Path("keep.txt"), "kept\n");
    ASSERT_EQ(Read("keep.txt", 0), "kept");
    WriteLineFileText(Name("keep.txt"), 0, "changed");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 256 is one past the last line. The others are negative, fractional, far too large, or not a
    // number at all.
    for (double index : {256.0, -1.0, -1.5, 1e10, nan}) {
        runtime.errorCode = 0;
        RuntimeString text("old");
        // The read call takes an int32, so the index is truncated first. The write and number
        // calls below get the double itself.
        const double code = ReadLineFileText(Name("untouched.txt"), TruncToInt32(index), text);
        EXPECT_EQ(code, 7.0) << index;
        EXPECT_STREQ(text.CStr(), "NO_DATA");
        EXPECT_EQ(runtime.errorCode, 7.0);

        runtime.errorCode = 0;
        WriteLineFileText(Name("untouched.txt"), index, "x");
        EXPECT_EQ(runtime.errorCode, 7.0) << index;
        double number = -1;
        EXPECT_EQ(ReadLineFileNumber(Name("untouched.txt"), index, number), 7.0);
        // A refused number read still resets the output to 0.
        EXPECT_EQ(number, 0.0);
    }
    // Storing returns the same code 7 that the other calls set in `errorCode`.
    EXPECT_EQ(StoreLineFileText(Name("untouched.txt"), 300, "x"), 7.0);
    // Still the same file, still changed, not written.
    EXPECT_STREQ(lineFileCache.fileName, Path("keep.txt").c_str());
    EXPECT_EQ(lineFileCache.dirty, 1);
    EXPECT_EQ(ReadFile(Path("keep.txt")), "kept\n");
    EXPECT_FALSE(FileExists(Path("untouched.txt")));
    // Line 255 is the last one there is; 255.9 is line 255.
    WriteLineFileText(Name("keep.txt"), 255.9, "last");
    EXPECT_EQ(Read("keep.txt", 255), "last");
}

TEST_F(LineFiles, NamesDifferingOnlyInCaseAreTwoFiles) {
    WriteFile(Path("a.txt"), "lower\n");
    WriteFile(Path("A.TXT"), "upper\n");
    EXPECT_EQ(Read("a.txt", 0), "lower");
    WriteLineFileText(Name("a.txt"), 0, "changed");
    // Selecting A.TXT counts as selecting another file, so the changed a.txt is written back while
    // A.TXT is left as it was.
    EXPECT_EQ(Read("A.TXT", 0), "upper");
    EXPECT_EQ(ReadFile(Path("a.txt")), "changed\r\n");
    EXPECT_EQ(ReadFile(Path("A.TXT")), "upper\n");
}

TEST_F(LineFiles, NumbersAreStoredInTheNumberTextFormAndReadBack) {
    WriteLineFileNumber(Name("numbers.txt"), 0, 2.5);
    WriteLineFileNumber(Name("numbers.txt"), 1, 3);
    WriteLineFileNumber(Name("numbers.txt"), 2, 1e10);
    WriteLineFileText(Name("numbers.txt"), 3, "  -12.5e1xyz");
    EXPECT_EQ(Read("numbers.txt", 0), "2.5");
    EXPECT_EQ(Read("numbers.txt", 1), "3");
    double number = 0;
    EXPECT_EQ(ReadLineFileNumber(Name("numbers.txt"), 2.7, number), 0.0);
    EXPECT_EQ(number, 1e10);
    ReadLineFileNumber(Name("numbers.txt"), 3, number);
    // Leading blanks are skipped, the exponent is applied, and parsing stops at "xyz": -12.5 × 10
    // = -125.
    EXPECT_EQ(number, -125.0);
    ReadLineFileNumber(Name("numbers.txt"), 9, number);  // "NO_DATA"
    EXPECT_EQ(number, 0.0);
    lineFileCache.Select(nullptr);
    // 2.5 and 3 are written plainly. 1e10 is written in exponent form with a three-digit exponent.
    EXPECT_EQ(ReadFile(Path("numbers.txt")), "2.5\r\n3\r\n1.e+010\r\n  -12.5e1xyz\r\n");
}

TEST_F(LineFiles, LongLinesAndTextsAreCutAt1023Bytes) {
    const std::string longLine(2000, 'L');
    const std::string exact(1024, 'E');
    const std::string withCr(1023, 'C');
    const std::string oneOver(1024, 'O');  // one byte more than is kept, no carriage return
    WriteFile(Path("long.txt"), longLine + "\nnext\n" + exact + "\r\n" + withCr + "\r\n" + oneOver + "\nend");
    // A 2000-byte line is cut to its first 1023 bytes.
    EXPECT_EQ(Read("long.txt", 0), std::string(1023, 'L'));
    // The rest of a long line is dropped: line numbers stay those of the file.
    EXPECT_EQ(Read("long.txt", 1), "next");
    EXPECT_EQ(Read("long.txt", 2), std::string(1023, 'E'));
    // 1023 bytes followed by CR LF fit exactly, so the CR is not counted against the limit.
    EXPECT_EQ(Read("long.txt", 3), withCr);
    EXPECT_EQ(Read("long.txt", 4), std::string(1023, 'O'));
    EXPECT_EQ(Read("long.txt", 5), "end");

    // Stored text is cut to the same 1023 bytes as text read from the file.
    WriteLineFileText(Name("long.txt"), 6, std::string(1500, 'T').c_str());
    EXPECT_EQ(Read("long.txt", 6), std::string(1023, 'T'));
    lineFileCache.Select(nullptr);
    // What the program stored is cut; the long lines it never touched go back whole.
    EXPECT_EQ(ReadFile(Path("long.txt")), longLine + "\r\nnext\r\n" + exact + "\r\n" + withCr + "\r\n" + oneOver +
                                              "\r\nend\r\n" + std::string(1023, 'T') + "\r\n");
}

TEST_F(LineFiles, AWriteBackNeverShortensLinesTheProgramDidNotChange) {
    const std::string megabyte(1 << 20, 'a');
    WriteFile(Path("big.txt"), megabyte + "\r\nb\r\nc\r\nd\r\n");
    WriteLineFileText(Name("big.txt"), 3, "D");
    lineFileCache.Select(nullptr);
    // The megabyte line is written back whole, though only 1023 bytes of it were ever cached.
    EXPECT_EQ(ReadFile(Path("big.txt")), megabyte + "\r\nb\r\nc\r\nD\r\n");

    // A long line the program replaced is its new text, as stored.
    WriteLineFileText(Name("big.txt"), 0, "short");
    lineFileCache.Select(nullptr);
    EXPECT_EQ(ReadFile(Path("big.txt")), "short\r\nb\r\nc\r\nD\r\n");

    // Lines past the 256 the cache holds are kept too.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line" + std::to_string(i) + "\r\n";
    WriteFile(Path("many.txt"), text);
    WriteLineFileText(Name("many.txt"), 3, "three");
    lineFileCache.Select(nullptr);
    std::string expected = text;
    expected.replace(expected.find("line3\r\n"), 5, "three");
    EXPECT_EQ(ReadFile(Path("many.txt")), expected);
}

TEST_F(LineFiles, AWriteBackReplacesALinkAndRefusesAReadOnlyFile) {
    // The link is deleted and the file made anew under its name: what it led to stays.
    WriteFile(Path("real.txt"), "old\n");
    // link.txt is a symbolic link pointing at real.txt.
    ASSERT_EQ(::symlink(Path("real.txt").c_str(), Path("link.txt").c_str()), 0);
    WriteLineFileText(Name("link.txt"), 0, "new");
    lineFileCache.Select(nullptr);
    struct stat st {};
    ASSERT_EQ(::lstat(Path("link.txt").c_str(), &st), 0);
    // `lstat` does not follow links, so a regular file here shows the link itself was replaced.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(Path("link.txt")), "new\r\n");
    EXPECT_EQ(ReadFile(Path("real.txt")), "old\n");

    // A read-only file is a failed write: kept as it is, the text stays pending.
    WriteFile(Path("locked.txt"), "keep\n");
    ASSERT_EQ(::chmod(Path("locked.txt").c_str(), 0444), 0);
    WriteLineFileText(Name("locked.txt"), 0, "lost?");
    lineFileCache.Select(nullptr);
    EXPECT_EQ(ReadFile(Path("locked.txt")), "keep\n");
    // The refused write-back goes onto the pending list.
    EXPECT_EQ(PendingWriteBackCount(), 1u);
    ASSERT_EQ(::stat(Path("locked.txt").c_str(), &st), 0);
    // The failed write-back left the read-only mode as it was.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // Made writable again, the next write-back puts it on disk.
    ASSERT_EQ(::chmod(Path("locked.txt").c_str(), 0644), 0);
    RetryPendingWriteBacks();
    EXPECT_EQ(PendingWriteBackCount(), 0u);
    EXPECT_EQ(ReadFile(Path("locked.txt")), "lost?\r\n");
}

TEST_F(LineFiles, OnlyTheFirst256LinesAreRead) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line" + std::to_string(i) + "\n";
    WriteFile(Path("many.txt"), text);
    EXPECT_EQ(Read("many.txt", 255), "line255");
    EXPECT_EQ(lineFileCache.highestLineIndex, 255);
}

TEST_F(LineFiles, AFileFromTheGeneralContainerIsWrittenBackUnderTheGivenName) {
    const std::string packed = PackLzo1("from the container\r\nsecond\r\n");
    WriteFile(Path("data.sbx"), BuildContainer({Member{"scores.txt", packed}}, false));
    auto container = std::make_unique<ResourceContainer>();
    runtime.generalContainer = container.get();
    // data.sbx becomes the general container. scores.txt does not exist on disk, so the first read
    // takes its text from the container.
    SetResourceContainers(Path("data.sbx").c_str(), "");

    EXPECT_EQ(Read("scores.txt", 0), "from the container");
    WriteLineFileText(Name("scores.txt"), 1, "changed");
    lineFileCache.Select(nullptr);
    // The write-back goes to the plain path that was asked for, with the untouched container line
    // copied in.
    EXPECT_EQ(ReadFile(Path("scores.txt")), "from the container\r\nchanged\r\n");

    runtime.generalContainer = nullptr;
}

TEST_F(LineFiles, AWriteBackThatFailsStaysPendingUntilItSucceeds) {
    const std::string folder = Path("later");
    const RuntimeString name((folder + "/saved.txt").c_str());
    // The folder does not exist yet, so the file can only live in the cache.
    StoreLineFileText(name, 0, "kept in memory");
    RuntimeString text;
    WriteFile(Path("other.txt"), "x\n");
    // The folder does not exist: the write-back fails, and the text stays pending.
    ReadLineFileText(Name("other.txt"), 0, text);
    EXPECT_EQ(PendingWriteBackCount(), 1u);
    EXPECT_FALSE(FileExists(folder + "/saved.txt"));

    // Selecting the file again gives the pending text, not what is (not) on disk.
    runtime.errorCode = 0;
    // Code 0 and no error 3: the pending text is used, not a failed open of the missing file.
    EXPECT_EQ(ReadLineFileText(name, 0, text), 0.0);
    EXPECT_STREQ(text.CStr(), "kept in memory");
    EXPECT_EQ(runtime.errorCode, 0.0);
    StoreLineFileText(name, 1, "and more");
    ReadLineFileText(Name("other.txt"), 0, text);
    // The second failed write-back still counts as one pending entry for that file.
    EXPECT_EQ(PendingWriteBackCount(), 1u);

    // The next write-back of any file tries again.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Storing a line into other.txt makes it changed, so deselecting it runs a write-back. That
    // write-back also retries the pending one.
    StoreLineFileText(Name("other.txt"), 1, "y");
    lineFileCache.Select(nullptr);
    EXPECT_EQ(PendingWriteBackCount(), 0u);
    EXPECT_EQ(ReadFile(folder + "/saved.txt"), "kept in memory\r\nand more\r\n");
    // other.txt's own change is saved as well, "x" now with CR LF.
    EXPECT_EQ(ReadFile(Path("other.txt")), "x\r\ny\r\n");
}

TEST_F(LineFiles, AWriteBackReplacesTheFileAndKeepsItsPermissions) {
    WriteFile(Path("mode.txt"), "a\n");
    ASSERT_EQ(::chmod(Path("mode.txt").c_str(), 0640), 0);
    WriteLineFileText(Name("mode.txt"), 0, "b");
    lineFileCache.Select(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(Path("mode.txt").c_str(), &st), 0);
    // The write-back replaces the file but keeps its 0640 mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(Path("mode.txt")), "b\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(glintmaze_test::RunCommand("ls -A '" + TempDir() + "' | grep -c '^\\.~' || true"), "0\n");
}

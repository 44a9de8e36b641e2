/*
 * Tests the numbered file channels: opening, binary field reads and writes, line reads, size and
 * remove commands, and the cleanup that closes them all. fileChannels is global state shared by
 * every call, so the fixture closes all channels after each test. Binary layouts are checked
 * against Python's struct module in both directions. Failures are checked with
 * EXPECT_ENDS_WITH_ERROR: 7 for a bad channel number, 3 for a read or write that fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/file_channels.h"
#include "tests/support/end_record.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using glintmaze_test::EndRecordCode;
using glintmaze_test::ErrorLogPath;
using files_test::Python;
using glintmaze_test::FileExists;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

class FileChannels : public testing::Test {
protected:
    // Channels are global, so one left open would carry into the next test.
    void TearDown() override { CloseAllFileChannels(); }
    std::string Path(const char* name) { return TempDir() + name; }
};

}  // namespace

TEST_F(FileChannels, WrittenFieldsAreLittleEndianAsPythonReadsThem) {
    const std::string path = Path("fields.bin");
    ASSERT_EQ(OpenChannel(0, path.c_str(), 0), 1.0);
    WriteChannelByte(0, 300);            // low 8 bits: 44
    WriteChannelByte(0, -1);             // 255
    WriteChannelWord(0, 65537);          // 0x01 0x00
    WriteChannelWord(0, 65535.9);        // truncated: 65535
    WriteChannelLong(0, 70000);
    WriteChannelLong(0, -1);             // 4294967295
    WriteChannelLong(0, 4294967295.0);   // every value a long reads back as is kept
    WriteChannelLong(0, 4294967296.0);   // modulo 2^32: 0
    WriteChannelDouble(0, -1234.5e-7);
    WriteChannelBytes(0, "xyz");
    WriteChannelLine(0, "hello");
    WriteChannelNumberLine(0, 2.5);
    // 1e10 is written in the 1.e+010 form that the Python check below expects.
    WriteChannelNumberLine(0, 10000000000.0);
    // Writes leave size and position alone.
    EXPECT_EQ(fileChannels[0].size, 0u);
    EXPECT_EQ(fileChannels[0].position, 0u);
    // Since size and position both stay 0, the channel already reads as at its end.
    EXPECT_EQ(IsChannelAtEnd(0), 1.0);
    CloseChannel(0);

    const std::string out = Python(
        "import struct\n"
        "d = open(r'" + path + "', 'rb').read()\n"
        "f = '<BBHHIIIId'\n"
        "v = struct.unpack_from(f, d, 0)\n"
        "print(*v[:8])\n"
        "print(v[8] == -1234.5e-7)\n"
        "print(d[struct.calcsize(f):] == b'xyzhello\\r\\n2.5\\r\\n1.e+010\\r\\n')\n");
    EXPECT_EQ(out, "44 255 1 65535 70000 4294967295 4294967295 0\nTrue\nTrue\n");
}

TEST_F(FileChannels, FieldsWrittenByPythonReadBack) {
    const std::string path = Path("python.bin");
    Python("import struct\n"
           "open(r'" + path + "', 'wb').write(struct.pack('<BHIdI', 255, 65535, 4294967295, -0.5, 70000)"
           " + b'ab\\x00cd' + b'tail' + struct.pack('<d', float('inf')))\n");
    ASSERT_EQ(OpenChannel(3, path.c_str(), 1), 1.0);
    // 19 field bytes, 5 bytes with a zero inside, 4 of tail and an 8-byte double: 36.
    EXPECT_EQ(fileChannels[3].size, 1u + 2 + 4 + 8 + 4 + 5 + 4 + 8);
    EXPECT_EQ(ReadChannelByte(3), 255.0);
    EXPECT_EQ(ReadChannelWord(3), 65535.0);
    EXPECT_EQ(ReadChannelLong(3), 4294967295.0);
    EXPECT_EQ(ReadChannelDouble(3), -0.5);
    EXPECT_EQ(ReadChannelLong(3), 70000.0);
    // 1 + 2 + 4 + 8 + 4 = 19.
    EXPECT_EQ(fileChannels[3].position, 19u);
    // A zero byte cuts the string; the position still moves by the whole count.
    const RuntimeString cut = ReadChannelBytes(3, 5);
    EXPECT_STREQ(cut.CStr(), "ab");
    EXPECT_EQ(cut.Length(), 2u);
    EXPECT_EQ(fileChannels[3].position, 24u);
    // A count of 4.9 reads 4 bytes.
    EXPECT_STREQ(ReadChannelBytes(3, 4.9).CStr(), "tail");
    // The 8 bytes of the double remain, so the channel is not yet at its end.
    EXPECT_EQ(IsChannelAtEnd(3), 0.0);
    EXPECT_EQ(ReadChannelDouble(3), std::numeric_limits<double>::infinity());
    EXPECT_EQ(IsChannelAtEnd(3), 1.0);
}

// A line ends at a line feed, a CR just before it is dropped, and no line takes more than 1024
// bytes; the rest of a longer line comes back as the next line.
TEST_F(FileChannels, LinesEndAtLineFeedsAndConsumeNoMoreThanTheLine) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> lines;
    };
    const std::string x63(63, 'x');
    const std::string y64(64, 'y');
    const std::string z1024(1024, 'z');
    const std::string w1500(1500, 'w');
    const Case cases[] = {
        {"CR LF and a last line without one", "ab\r\ncd", {"ab", "cd"}},
        {"LF alone", "one\ntwo\n", {"one", "two"}},
        {"CR as 64th byte, LF as 65th", x63 + "\r\nnext", {x63, "next"}},
        {"last line of exactly 64 bytes", y64, {y64}},
        {"last line of exactly 1024 bytes", z1024, {z1024}},
        {"1024 bytes, then the line feed on its own line", z1024 + "\n" + "after", {z1024, "", "after"}},
        {"a 1500-byte line is cut at 1024", w1500 + "\r\n", {w1500.substr(0, 1024), w1500.substr(1024)}},
        {"empty lines", "\n\r\n\nx", {"", "", "", "x"}},
        {"a CR without LF stays", "a\rb\r", {"a\rb\r"}},
        {"a zero byte ends the text", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    };
    for (const Case& c : cases) {
        const std::string path = Path("lines.txt");
        WriteFile(path, c.file);
        ASSERT_EQ(OpenChannel(5, path.c_str(), 1), 1.0);
        std::vector<std::string> got;
        std::uint32_t consumed = 0;
        while (IsChannelAtEnd(5) == 0.0) {
            got.emplace_back(ReadChannelLine(5).CStr());
            // The position is exactly the bytes up to and including the line feed.
            const auto lf = c.file.find('\n', consumed);
            // For the 1500-byte line, no line feed lies within 1024 bytes of 0, so the first read
            // ends at 1024; the second ends at 1502, just past its CR LF.
            consumed = lf == std::string::npos || lf - consumed >= 1024 ? std::min<std::uint32_t>(consumed + 1024, static_cast<std::uint32_t>(c.file.size()))
                                                                      : static_cast<std::uint32_t>(lf + 1);
            EXPECT_EQ(fileChannels[5].position, consumed) << c.what;
        }
        EXPECT_EQ(got, c.lines) << c.what;
        CloseChannel(5);
    }
}

// Two lines read back, and a third read with nothing left must end with error 3. exit(1) makes a
// wrong earlier line show up as a different ending.
TEST_F(FileChannels, ReadingALineWithNothingLeftEndsTheProgram) {
    const std::string path = Path("two.txt");
    WriteFile(path, "ab\r\ncd");
    EXPECT_ENDS_WITH_ERROR(
        {
            OpenChannel(2, path.c_str(), 1);
            if (std::string(ReadChannelLine(2).CStr()) != "ab" || std::string(ReadChannelLine(2).CStr()) != "cd")
                std::exit(1);
            ReadChannelLine(2);
        },
        3);
}

TEST_F(FileChannels, NumberLinesUseTheTextToNumberConversion) {
    const std::string path = Path("numbers.txt");
    WriteFile(path, "  12.5abc\r\n-3e2\nabc\n");
    ASSERT_EQ(OpenChannel(1, path.c_str(), 1), 1.0);
    // Leading spaces are skipped and text after the number is ignored; a line with no number gives
    // 0.
    EXPECT_EQ(ReadChannelLineNumber(1), 12.5);
    EXPECT_EQ(ReadChannelLineNumber(1), -300.0);
    EXPECT_EQ(ReadChannelLineNumber(1), 0.0);
}

TEST_F(FileChannels, ChannelNumbersAreCheckedBeforeTruncation) {
    const std::string path = Path("seven.bin");
    // 7.9 passes the range check and is used as channel 7.
    EXPECT_EQ(OpenChannel(7.9, path.c_str(), 0), 1.0);
    WriteChannelByte(7.5, 9);
    CloseChannel(7.2);
    EXPECT_EQ(fileChannels[7].handle, host::kNoFile);
    EXPECT_EQ(ReadFile(path), "\x09");
    // A count of 0 or less never looks at the channel number.
    EXPECT_EQ(ReadChannelBytes(-1, 0).Length(), 0u);
    EXPECT_EQ(ReadChannelBytes(99, -5).Length(), 0u);
    EXPECT_EQ(ReadChannelBytes(std::nan(""), std::nan("")).Length(), 0u);
    // Any count above 0 does, and reads from the channel (the handheld's count must
    // reach 1 first).
    EXPECT_ENDS_WITH_ERROR(ReadChannelBytes(99, 0.5), 7);
    EXPECT_ENDS_WITH_ERROR(ReadChannelBytes(3, 0.5), 3);  // closed

    // -0.5 would become the valid channel 0 if truncated first, so refusing it shows the check
    // comes before truncation; infinity and NaN are refused too.
    for (const double bad : {-0.5, -1.0, 8.0, 8.5, 1e10, -std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_ENDS_WITH_ERROR(OpenChannel(bad, path.c_str(), 1), 7);
    }
}

// Channel 8 and negative numbers lie outside 0 to 7 for each kind of operation, and each ends with
// error 7.
TEST_F(FileChannels, EveryChannelOperationChecksTheNumber) {
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"close", [] { CloseChannel(8); }},
        {"at end", [] { IsChannelAtEnd(8); }},
        {"byte", [] { ReadChannelByte(8); }},
        {"bytes", [] { ReadChannelBytes(8, 1); }},
        {"line", [] { ReadChannelLine(-1); }},
        {"write long", [] { WriteChannelLong(8, 1); }},
        {"write line", [] { WriteChannelLine(-0.5, "x"); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        EXPECT_ENDS_WITH_ERROR(op.second(), 7);
    }
}

// Channel 4 is never opened before the first five cases, so they act on a closed channel; even
// writing no bytes to it fails. The rest open the three-byte short.bin for reading, then ask for
// more than it holds or write to it.
TEST_F(FileChannels, FailedReadsAndWritesEndTheProgramWithError3) {
    const std::string path = Path("short.bin");
    WriteFile(path, "abc");
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"read on a closed channel", [] { ReadChannelByte(4); }},
        {"line on a closed channel", [] { ReadChannelLine(4); }},
        {"bytes on a closed channel", [] { ReadChannelBytes(4, 2); }},
        {"write on a closed channel", [] { WriteChannelByte(4, 1); }},
        {"empty write on a closed channel", [] { WriteChannelBytes(4, ""); }},
        {"long from three bytes", [&] {
             OpenChannel(4, path.c_str(), 1);
             ReadChannelLong(4);
         }},
        {"bytes past the end", [&] {
             OpenChannel(4, path.c_str(), 1);
             ReadChannelBytes(4, 4);
         }},
        {"huge byte count", [&] {
             OpenChannel(4, path.c_str(), 1);
             ReadChannelBytes(4, 1e12);
         }},
        {"write to a file opened for reading", [&] {
             OpenChannel(4, path.c_str(), 1);
             WriteChannelLine(4, "x");
         }},
        {"empty file line", [&] {
             // Opening with 0 creates an empty file, so the first line read already has nothing
             // left.
             OpenChannel(4, (TempDir() + "empty.txt").c_str(), 0);
             ReadChannelLine(4);
         }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        EXPECT_ENDS_WITH_ERROR(op.second(), 3);
    }
}

TEST_F(FileChannels, OpeningClosesWhatWasOpenAndReportsFailureAsZero) {
    const std::string a = Path("a.txt");
    WriteFile(a, "content");
    ASSERT_EQ(OpenChannel(1, a.c_str(), 1), 1.0);
    EXPECT_EQ(fileChannels[1].size, 7u);
    // A failed open still closes the channel.
    EXPECT_EQ(OpenChannel(1, Path("missing.txt").c_str(), 1), 0.0);
    EXPECT_EQ(fileChannels[1].handle, host::kNoFile);
    EXPECT_EQ(fileChannels[1].size, 0u);
    // Folders never open; an empty name does not either.
    ::mkdir(Path("dir").c_str(), 0700);
    EXPECT_EQ(OpenChannel(1, Path("dir").c_str(), 1), 0.0);
    EXPECT_EQ(OpenChannel(1, "", 1), 0.0);
    // A file inside a folder that does not exist cannot be created either.
    EXPECT_EQ(OpenChannel(1, Path("nofolder/x.bin").c_str(), 0), 0.0);

    // Read only 0 replaces the file; any other value reads it.
    ASSERT_EQ(OpenChannel(1, a.c_str(), 0), 1.0);
    // The old 7 bytes are gone as soon as the file opens with 0.
    EXPECT_EQ(IsChannelAtEnd(1), 1.0);
    WriteChannelBytes(1, "new");
    CloseChannel(1);
    EXPECT_EQ(ReadFile(a), "new");
    // -1, 0.5 and 2 all open for reading, and find the three bytes written before.
    for (const double readOnly : {1.0, -1.0, 0.5, 2.0}) {
        ASSERT_EQ(OpenChannel(1, a.c_str(), readOnly), 1.0) << readOnly;
        EXPECT_EQ(fileChannels[1].size, 3u);
    }
}

// The name mixes a backslash with a letter case unlike the file on disk, and both OpenChannel and
// QueryFileSize still find it.
TEST_F(FileChannels, NamesMayUseBackslashesAndAnyLetterCaseForReading) {
    ::mkdir(Path("Data").c_str(), 0700);
    WriteFile(Path("Data/Level.DAT"), "L1");
    const std::string name = TempDir() + "Data\\level.dat";
    ASSERT_EQ(OpenChannel(6, name.c_str(), 1), 1.0);
    EXPECT_STREQ(ReadChannelBytes(6, 2).CStr(), "L1");
    EXPECT_EQ(QueryFileSize(name.c_str()), 2.0);
}

TEST_F(FileChannels, FileSizeRemoveAndSlashCommands) {
    const std::string path = Path("sized.bin");
    WriteFile(path, std::string(1234, 'q'));
    EXPECT_EQ(QueryFileSize(path.c_str()), 1234.0);
    EXPECT_EQ(QueryFileSize(Path("missing").c_str()), 0.0);
    ::mkdir(Path("adir").c_str(), 0700);
    // A folder reports size 0, like a missing file.
    EXPECT_EQ(QueryFileSize(Path("adir").c_str()), 0.0);

    RemoveFile(path.c_str());
    EXPECT_FALSE(FileExists(path));
    RemoveFile(path.c_str());  // silent
    // RemoveFile leaves a folder in place.
    RemoveFile(Path("adir").c_str());
    EXPECT_TRUE(FileExists(Path("adir")));

    // Each backslash becomes one slash, doubled ones included.
    RuntimeString text("a\\b\\\\c/d\\");
    ToForwardSlashes(text);
    EXPECT_STREQ(text.CStr(), "a/b//c/d/");
    RuntimeString empty;
    ToForwardSlashes(empty);
    EXPECT_EQ(empty.Length(), 0u);
}

TEST_F(FileChannels, ExitCleanUpClosesEveryChannel) {
    // Channels 0, 3 and 7 are open at the same time.
    for (const int ch : {0, 3, 7}) {
        const std::string path = Path(("exit" + std::to_string(ch)).c_str());
        ASSERT_EQ(OpenChannel(ch, path.c_str(), 0), 1.0);
        WriteChannelLine(ch, "kept");
    }
    // Clears the handle, size and position of every channel, and data written before the close
    // reaches the file.
    CloseAllFileChannels();
    for (const FileChannel& ch : fileChannels) {
        EXPECT_EQ(ch.handle, host::kNoFile);
        EXPECT_EQ(ch.size, 0u);
        EXPECT_EQ(ch.position, 0u);
    }
    EXPECT_EQ(ReadFile(Path("exit3")), "kept\r\n");
}

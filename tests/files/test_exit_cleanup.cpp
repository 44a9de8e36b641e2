// The exit clean-up of the file globals: what a program changed reaches the disk
// however it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "tests/support/end_record.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using glintmaze_test::EndRecordCode;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

std::string Path(const std::string& name) { return TempDir() + name; }

}  // namespace

TEST(ExitCleanup, ARunTimeErrorStillWritesBackTheIniDocumentAndTheLineFile) {
    WriteFile(Path("game.ini"), "[Game]\nlevel=1\n");
    WriteFile(Path("scores.txt"), "10\n20\n");
    glintmaze_test::ForgetEndRecords();
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            OpenIniFile(Path("game.ini").c_str());
            PutIniValue("game", "level", "2");
            WriteLineFileNumber(Path("scores.txt").c_str(), 2, 30);
            // A channel left open is closed too, and its bytes are on disk.
            OpenChannel(3, Path("channel.bin").c_str(), 0);
            WriteChannelLine(3, "open");
            ReadChannelByte(3);  // a created file has nothing to read: error 3 ends the program
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(EndRecordCode(), 3);
    EXPECT_EQ(ReadFile(Path("game.ini")), "[Game]\r\nlevel=2\r\n");
    EXPECT_EQ(ReadFile(Path("scores.txt")), "10\r\n20\r\n30\r\n");
    EXPECT_EQ(ReadFile(Path("channel.bin")), "open\r\n");
}

TEST(ExitCleanup, TheLastTryAtExitWritesWhatWasPending) {
    const std::string folder = Path("later");
    EXPECT_EXIT(
        {
            WriteLineFileText((folder + "/a.txt").c_str(), 0, "line file");
            WriteLineFileText(Path("b.txt").c_str(), 0, "b");  // a.txt cannot be written yet
            OpenIniFile((folder + "/c.ini").c_str());
            PutIniValue("s", "k", "v");
            OpenIniFile(Path("d.ini").c_str());  // neither can c.ini
            ::mkdir(folder.c_str(), 0700);
            QuitProgram();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "line file\r\n");
    EXPECT_EQ(ReadFile(folder + "/c.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(ReadFile(Path("b.txt")), "b\r\n");
}

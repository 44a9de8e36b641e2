/*
 * Tests the host file layer, which opens, creates, reads, seeks, writes, closes and deletes files
 * through FileHandle values, with kNoFile for a failed open. Names may use backslashes as
 * separators. When reading, only the last component of a name is matched ignoring case. Folders,
 * named pipes and devices are refused, and opening must not block on a pipe that has no writer.
 * Every test works under TempDir, and ReadAll drains a handle in reads of up to 256 bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace host = corvane::host;
using glintmaze_test::FileExists;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

std::string ReadAll(host::FileHandle f) {
    std::string out;
    char buf[256];
    // The loop stops at the first read that fails or reports 0 bytes, so a file of exactly 256
    // bytes takes one extra, empty read.
    std::uint32_t got = 0;
    while (host::ReadFile(f, buf, sizeof buf, &got) && got > 0) out.append(buf, got);
    return out;
}

}  // namespace

TEST(HostFileOpen, BackslashesNameTheSameFile) {
    const std::string dir = TempDir() + "bs";
    ::mkdir(dir.c_str(), 0700);
    WriteFile(dir + "/inner.txt", "abc");
    // Only the last separator is a backslash; the folder part is the real POSIX path.
    std::string windows = dir + "\\inner.txt";
    const host::FileHandle f = host::OpenFileForReading(windows.c_str());
    ASSERT_NE(f, host::kNoFile);
    EXPECT_EQ(ReadAll(f), "abc");
    EXPECT_TRUE(host::CloseFile(f));
}

TEST(HostFileOpen, LastComponentIsMatchedIgnoringCaseOnlyForReading) {
    const std::string dir = TempDir() + "Case";
    ::mkdir(dir.c_str(), 0700);
    WriteFile(dir + "/Player.BMP", "pixels");
    // The stored name is Player.BMP; pLAYER.bmp differs in the case of every letter and still
    // opens.
    const std::string other = dir + "/pLAYER.bmp";
    const host::FileHandle f = host::OpenFileForReading(other.c_str());
    ASSERT_NE(f, host::kNoFile);
    EXPECT_EQ(ReadAll(f), "pixels");
    host::CloseFile(f);
    // Folders are matched as given: only the last component ignores case.
    EXPECT_EQ(host::OpenFileForReading((TempDir() + "CASE/Player.BMP").c_str()), host::kNoFile);
    // Relative names without a folder look in the current directory.
    const auto cwd = std::filesystem::current_path();
    // The process working directory changes for the relative lookup and is set back afterwards, so
    // later tests see the old one.
    std::filesystem::current_path(dir);
    const host::FileHandle rel = host::OpenFileForReading("PLAYER.bmp");
    EXPECT_NE(rel, host::kNoFile);
    host::CloseFile(rel);
    std::filesystem::current_path(cwd);
}

TEST(HostFileOpen, FoldersAndMissingFilesDoNotOpen) {
    const std::string dir = TempDir() + "folder";
    ::mkdir(dir.c_str(), 0700);
    EXPECT_EQ(host::OpenFileForReading(dir.c_str()), host::kNoFile);
    EXPECT_EQ(host::OpenFileForReading((TempDir() + "missing.bin").c_str()), host::kNoFile);
    // An empty name and a null pointer both answer kNoFile.
    EXPECT_EQ(host::OpenFileForReading(""), host::kNoFile);
    EXPECT_EQ(host::OpenFileForReading(nullptr), host::kNoFile);
}

TEST(HostFileOpen, NamedPipesAndDevicesDoNotOpenAndNothingWaitsForAWriter) {
    const std::string dir = TempDir() + "pipes";
    ::mkdir(dir.c_str(), 0700);
    const std::string pipe = dir + "/Level.dat";
    ASSERT_TRUE(glintmaze_test::MakeFifo(pipe));
    // Under its own name, under another case, and a device.
    const std::string names[] = {pipe, dir + "/LEVEL.DAT", "/dev/zero"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        host::FileHandle f = 1;
        // The pipe's path is handed over so the helper can tell whether the open waited for a
        // writer on it.
        EXPECT_TRUE(glintmaze_test::EndsWithoutWaitingOnPipes([&] { f = host::OpenFileForReading(name.c_str()); },
                                                              {pipe}));
        EXPECT_EQ(f, host::kNoFile);
    }
    // A regular file beside them still opens, under another case too, and reads whole.
    WriteFile(dir + "/plain.dat", std::string(100000, 'p'));
    // The 100000 bytes take many 256-byte reads in ReadAll, so the whole content must come through
    // repeated reads.
    const host::FileHandle f = host::OpenFileForReading((dir + "/PLAIN.dat").c_str());
    ASSERT_NE(f, host::kNoFile);
    EXPECT_EQ(ReadAll(f), std::string(100000, 'p'));
    host::CloseFile(f);
}

TEST(HostFileCreate, CreateAlwaysReplacesAndOpenAlwaysKeeps) {
    const std::string path = TempDir() + "create.bin";
    WriteFile(path, "old contents");
    host::FileHandle f = host::CreateFileAlways(path.c_str());
    ASSERT_NE(f, host::kNoFile);
    // CreateFileAlways truncates the existing contents to size 0.
    EXPECT_EQ(host::FileSize(f), 0);
    std::uint32_t written = 0;
    EXPECT_TRUE(host::WriteFile(f, "new", 3, &written));
    EXPECT_EQ(written, 3u);
    // Created files are readable too.
    EXPECT_EQ(host::SeekFile(f, 0, host::FileOrigin::Begin), 0);
    EXPECT_EQ(ReadAll(f), "new");
    host::CloseFile(f);

    f = host::OpenFileAlways(path.c_str());
    ASSERT_NE(f, host::kNoFile);
    // OpenFileAlways keeps the 3 bytes, and seeking to the end answers 3, so the write appends.
    EXPECT_EQ(host::SeekFile(f, 0, host::FileOrigin::End), 3);
    // nullptr is accepted where the count of written bytes would go.
    EXPECT_TRUE(host::WriteFile(f, "+", 1, nullptr));
    host::CloseFile(f);
    EXPECT_EQ(ReadFile(path), "new+");
}

TEST(HostFileCreate, ExclusiveCreateIsPrivateAndRefusesExistingNamesAndLinks) {
    const std::string path = TempDir() + "private.tmp";
    const host::FileHandle f = host::CreateFileExclusive(path.c_str());
    ASSERT_NE(f, host::kNoFile);
    host::CloseFile(f);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared; the exclusive create leaves the file readable and
    // writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(host::CreateFileExclusive(path.c_str()), host::kNoFile);

    const std::string victim = TempDir() + "victim.txt";
    const std::string link = TempDir() + "link.tmp";
    WriteFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // A symlink to an existing file is refused rather than followed, and its target keeps its
    // contents.
    EXPECT_EQ(host::CreateFileExclusive(link.c_str()), host::kNoFile);
    EXPECT_EQ(ReadFile(victim), "keep");
}

TEST(HostFileIo, ReadsStopAtTheEndAndSeeksNeverGoBeforeTheStart) {
    const std::string path = TempDir() + "io.bin";
    WriteFile(path, "0123456789");
    const host::FileHandle f = host::OpenFileForReading(path.c_str());
    ASSERT_NE(f, host::kNoFile);
    EXPECT_EQ(host::FileSize(f), 10);
    char buf[16] = {};
    std::uint32_t got = 0;
    EXPECT_TRUE(host::ReadFile(f, buf, 4, &got));
    EXPECT_EQ(got, 4u);
    // After 4 bytes are read, seeking 3 back from the end of the 10-byte file answers 7. The next
    // read gets only the 3 bytes left, and the one after succeeds with 0.
    EXPECT_EQ(host::SeekFile(f, -3, host::FileOrigin::End), 7);
    EXPECT_TRUE(host::ReadFile(f, buf, 16, &got));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(host::ReadFile(f, buf, 16, &got));
    EXPECT_EQ(got, 0u);
    // Before the start: refused, pointer unchanged.
    EXPECT_EQ(host::SeekFile(f, -11, host::FileOrigin::End), -1);
    EXPECT_EQ(host::SeekFile(f, 0, host::FileOrigin::Current), 10);
    EXPECT_EQ(host::SeekFile(f, -2, host::FileOrigin::Current), 8);
    // Writing to a file opened for reading fails.
    EXPECT_FALSE(host::WriteFile(f, "x", 1, nullptr));
    EXPECT_TRUE(host::CloseFile(f));
}

TEST(HostFileIo, ClosedHandlesFailHarmlessly) {
    char buf[4];
    // got starts at 7 to show that a failed read resets it to 0.
    std::uint32_t got = 7;
    EXPECT_FALSE(host::ReadFile(host::kNoFile, buf, 4, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(host::WriteFile(host::kNoFile, buf, 4, nullptr));
    EXPECT_EQ(host::SeekFile(host::kNoFile, 0, host::FileOrigin::Begin), -1);
    EXPECT_EQ(host::FileSize(host::kNoFile), -1);
    EXPECT_FALSE(host::CloseFile(host::kNoFile));
    // 0xFFFFFFFF is not an open handle here, so closing it fails like kNoFile.
    EXPECT_FALSE(host::CloseFile(0xFFFFFFFFu));
}

TEST(HostFileDelete, DeletesFilesButNeverFolders) {
    const std::string path = TempDir() + "gone.txt";
    WriteFile(path, "x");
    EXPECT_TRUE(host::DeleteFile(path.c_str()));
    EXPECT_FALSE(FileExists(path));
    // Deleting a file that is already gone fails.
    EXPECT_FALSE(host::DeleteFile(path.c_str()));
    const std::string dir = TempDir() + "keepdir";
    ::mkdir(dir.c_str(), 0700);
    // A folder is refused and stays in place.
    EXPECT_FALSE(host::DeleteFile(dir.c_str()));
    EXPECT_TRUE(FileExists(dir));
}

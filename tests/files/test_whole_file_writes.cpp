// Whole-file writes (line and INI write-backs, pictures, object files) where the
// usual new file beside the old one cannot be made or would go astray: a folder that
// may not be changed, a name that is a symbolic link, a read-only file, a full disk.
// Each ends as deleting the name and making the file anew ends, or fails and leaves
// the old file as it was.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "files/text_file_io.h"
#include "gfx2d/png_file.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace whole_file_writes_test {

using glintmaze_test::ReadFile;
using glintmaze_test::WriteFile;

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// One way of writing a whole file; `write` answers whether the writer said it worked,
// `written` whether the file holds what it writes.
struct WholeFileWrite {
    const char* what;
    std::function<bool(const std::string& name)> write;
    std::function<bool(const std::string& bytes)> written;
};

std::vector<WholeFileWrite> Writes() {
    return {
        {"line file",
         [](const std::string& name) {
             WriteLineFileText(RuntimeString(name.c_str()), 0, "new");
             lineFileCache.Select(nullptr);
             return PendingWriteBackCount() == 0;
         },
         [](const std::string& bytes) { return bytes == "new\r\n"; }},
        {"ini file",
         [](const std::string& name) {
             OpenIniFile(RuntimeString(name.c_str()));
             PutIniValue("a", "k", "new");
             OpenIniFile("");
             return PendingWriteBackCount() == 0;
         },
         [](const std::string& bytes) { return bytes == "[a]\r\nk=new\r\n"; }},
        {"picture",
         [](const std::string& name) {
             const std::uint8_t pixel[4] = {1, 2, 3, 255};
             return WritePngFile(name.c_str(), pixel, 1, 1) == 1;
         },
         [](const std::string& bytes) { return bytes.rfind("\x89PNG", 0) == 0; }},
        {"object file", [](const std::string& name) { return WriteDddFile(MeshObject{}, name.c_str()); },
         [](const std::string& bytes) { return bytes.rfind(std::string("\x17\xB3\xC6\x00", 4), 0) == 0; }},
    };
}

class WholeFileWrites : public testing::Test {
protected:
    void SetUp() override { dir = glintmaze_test::MakeFreshTempDir(); }
    void TearDown() override {
        lineFileCache.Select(nullptr);
        GlobalIniFile().Clear();
        ::chmod((dir + "locked").c_str(), 0755);
        glintmaze_test::RemoveTree(dir);
    }
    std::string dir;
};

// Deleting the name fails there, and making it anew empties the old file and writes
// it: so does the write, also where no process may make a file in the folder.
TEST_F(WholeFileWrites, AWritableFileInAFolderThatMayNotBeChangedIsWrittenWhereItIs) {
    const std::string folder = dir + "locked/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const WholeFileWrite& w : Writes()) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        WriteFile(folder + "save.dat", std::string(5000, 'o'));  // longer than any new text
        ASSERT_EQ(::chmod((folder + "save.dat").c_str(), 0640), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        // Without privileges the folder's mode holds for root too.
        const int answer = glintmaze_test::RunWithoutPrivileges([&] { return w.write(folder + "save.dat") ? 0 : 1; });
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(w.written(ReadFile(folder + "save.dat"))) << ReadFile(folder + "save.dat").substr(0, 40);
        EXPECT_EQ(Entries(folder), std::set<std::string>{"save.dat"});
        struct stat st {};
        ASSERT_EQ(::stat((folder + "save.dat").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// Deleting a link deletes the link: the new file takes its name, and the file it led
// to keeps its bytes.
TEST_F(WholeFileWrites, ANameThatIsALinkBecomesAFileAndItsTargetKeepsItsBytes) {
    for (const WholeFileWrite& w : Writes()) {
        SCOPED_TRACE(w.what);
        WriteFile(dir + "real.dat", "old\n");
        ASSERT_EQ(::symlink((dir + "real.dat").c_str(), (dir + "save.dat").c_str()), 0);
        EXPECT_TRUE(w.write(dir + "save.dat"));
        struct stat st {};
        ASSERT_EQ(::lstat((dir + "save.dat").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(w.written(ReadFile(dir + "save.dat")));
        EXPECT_EQ(ReadFile(dir + "real.dat"), "old\n");
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"real.dat", "save.dat"}));
        ::unlink((dir + "save.dat").c_str());

        // A link that leads nowhere is replaced alike.
        ASSERT_EQ(::symlink((dir + "gone/none.dat").c_str(), (dir + "save.dat").c_str()), 0);
        EXPECT_TRUE(w.write(dir + "save.dat"));
        ASSERT_EQ(::lstat((dir + "save.dat").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(w.written(ReadFile(dir + "save.dat")));
        ::unlink((dir + "save.dat").c_str());
    }
}

// Where the link cannot be replaced (the folder may not be changed), writing through
// it would overwrite the file it leads to: the write fails instead, and nothing changes.
TEST_F(WholeFileWrites, ALinkThatCannotBeReplacedIsNeverWrittenThrough) {
    const std::string folder = dir + "locked/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const WholeFileWrite& w : Writes()) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        WriteFile(dir + "real.dat", "old\n");
        ASSERT_EQ(::chmod((dir + "real.dat").c_str(), 0644), 0);
        ::unlink((folder + "save.dat").c_str());
        ASSERT_EQ(::symlink((dir + "real.dat").c_str(), (folder + "save.dat").c_str()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const int answer = glintmaze_test::RunWithoutPrivileges([&] { return w.write(folder + "save.dat") ? 0 : 1; });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(ReadFile(dir + "real.dat"), "old\n");
        struct stat st {};
        ASSERT_EQ(::lstat((folder + "save.dat").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(Entries(folder), std::set<std::string>{"save.dat"});
    }
}

// Small disks of their own, filled up: no write there may cost the old file.

// `bytes` bytes of numbered lines beginning with `word`.
std::string Lines(const char* word, std::size_t bytes) {
    std::string text;
    char line[16];
    for (unsigned i = 0; text.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "%s %05u\n", word, i % 100000);
        text += line;
    }
    text.resize(bytes);
    return text;
}

const std::string kOldText = Lines("old", 100000);

// Whether the file `path` holds kOldText, and if not what it holds instead, briefly.
testing::AssertionResult HoldsTheOldText(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes == kOldText) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << " holds " << bytes.size() << " bytes, beginning \""
                                       << bytes.substr(0, 20) << "\", not the " << kOldText.size() << " old ones";
}

// Makes empty files in `folder` until none can be made; true when that was for want
// of inodes.
bool TakeEveryInode(const std::string& folder) {
    for (int i = 0;; ++i) {
        const int fd = ::open((folder + "fill-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return errno == ENOSPC;
        ::close(fd);
    }
}

// Grows the file `path` until the disk takes no more; true when that was for want of room.
bool TakeEveryBlock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    ssize_t n;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

// 1 when an expectation of `body` failed, for a child process to answer: the failures
// of its parent before it forked are not counted again.
int FailuresOf(const std::function<void()>& body) {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result.total_part_count();
    body();
    for (int i = before; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed()) return 1;
    return 0;
}

// Runs `body` with a file system of `type` and `options` at `folder`.
void OnOwnFileSystem(const std::string& folder, const char* type, const char* options,
                     const std::function<void()>& body) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const int answer = glintmaze_test::RunOnOwnFileSystem(folder, type, options, [&] { return FailuresOf(body); });
    if (answer == glintmaze_test::kNoOwnFileSystem)
        GTEST_SKIP() << "no " << type << " of the test's own could be mounted here (mount and user namespaces refused)";
    EXPECT_EQ(answer, 0) << "the failures above were met on the test's own file system";
}

// Runs `body` in a child without privileges.
void WithoutPrivileges(const std::function<void()>& body) {
    const int answer = glintmaze_test::RunWithoutPrivileges([&] { return FailuresOf(body); });
    EXPECT_EQ(answer, 0) << "the failures above were met without privileges";
}

// Each writer, run without privileges over the file "save.dat" in the folder `folder`
// that it may not change, writes that file where it is. `old` puts the old bytes it
// is given there first: one line, longer than any new text.
void EachWriterWritesInPlace(const std::string& folder, const std::function<void(const std::string& old)>& old) {
    const std::string save = folder + "save.dat";
    for (const WholeFileWrite& w : Writes()) {
        SCOPED_TRACE(w.what);
        old(std::string(5000, 'o'));
        WithoutPrivileges([&] {
            EXPECT_TRUE(w.write(save));
            EXPECT_TRUE(w.written(ReadFile(save))) << ReadFile(save).substr(0, 40);
        });
        EXPECT_EQ(Entries(folder), std::set<std::string>{"save.dat"});
    }
}

// A disk with room but no inode left: the new file cannot be made beside the old one,
// and writing the old one in place would leave neither (the write runs as root here,
// so the folder does not refuse it).
TEST_F(WholeFileWrites, AWriteThatCannotMakeItsNewFileForWantOfInodesFailsAndKeepsTheOldFile) {
    const std::string disk = dir + "disk/";
    OnOwnFileSystem(disk, "tmpfs", "size=4m,nr_inodes=16", [&] {
        const std::string save = disk + "save.dat";
        WriteFile(save, kOldText);
        ASSERT_TRUE(TakeEveryInode(disk));
        const std::set<std::string> entries = Entries(disk);

        EXPECT_FALSE(WriteBackTextFile(save.c_str(), Lines("new", 400000)));
        EXPECT_TRUE(HoldsTheOldText(save));
        EXPECT_EQ(PendingWriteBackCount(), 1u);
        for (const WholeFileWrite& w : Writes()) {
            SCOPED_TRACE(w.what);
            EXPECT_FALSE(w.write(save));
            EXPECT_TRUE(HoldsTheOldText(save));
            EXPECT_EQ(Entries(disk), entries);
        }
        // The line and INI texts stayed pending: once an inode is free they are written.
        EXPECT_EQ(PendingWriteBackCount(), 1u);
        ASSERT_EQ(::unlink((disk + "fill-0").c_str()), 0);
        RetryPendingWriteBacks();
        EXPECT_EQ(PendingWriteBackCount(), 0u);
        EXPECT_NE(ReadFile(save).find("[a]\r\nk=new\r\n"), std::string::npos);
    });
}

// A full disk under a folder the writer may not change: the old file is written in
// place only when the new bytes have room, and otherwise keeps every old byte.
TEST_F(WholeFileWrites, AFullDiskUnderAFolderThatMayNotBeChangedKeepsTheOldFile) {
    const std::string disk = dir + "disk/";
    OnOwnFileSystem(disk, "tmpfs", "size=1m", [&] {
        const std::string folder = disk + "locked/";
        const std::string save = folder + "save.dat";
        ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
        // The old file as given, and every other block of the disk taken (the
        // superuser writes the folder regardless of its mode).
        const auto fill = [&](const std::string& old) {
            ::unlink((disk + "filler").c_str());
            WriteFile(save, old);
            ASSERT_EQ(::chmod(save.c_str(), 0640), 0);
            ASSERT_TRUE(TakeEveryBlock(disk + "filler"));
        };

        fill(kOldText);
        WithoutPrivileges([&] {
            EXPECT_FALSE(WriteBackTextFile(save.c_str(), Lines("new", 400000)));
            EXPECT_TRUE(HoldsTheOldText(save));
            EXPECT_EQ(PendingWriteBackCount(), 1u);
            // Written in pieces, as a download or a copy writes.
            {
                FileReplacement file(save.c_str(), WriteNotice::Reported);
                EXPECT_TRUE(file.Opened());
                const std::string piece = Lines("piece", 100000);
                for (int i = 0; i < 4; ++i) EXPECT_TRUE(file.Write(piece.data(), piece.size()));
                EXPECT_FALSE(file.Commit());
            }
            EXPECT_TRUE(HoldsTheOldText(save));
            // A write given up before Commit leaves it alone too.
            {
                FileReplacement file(save.c_str(), WriteNotice::Quiet);
                EXPECT_TRUE(file.Write("new", 3));
            }
            EXPECT_TRUE(HoldsTheOldText(save));
        });
        EXPECT_EQ(Entries(folder), std::set<std::string>{"save.dat"});

        // New bytes that fit where the old ones were are written in place, full disk or not.
        EachWriterWritesInPlace(folder, fill);
    });
}

// A file system that cannot reserve room (ramfs), under a folder the writer may not
// change: the old file is emptied and written in place, longer or shorter.
TEST_F(WholeFileWrites, AFileSystemThatCannotReserveRoomIsStillWrittenInPlace) {
    const std::string disk = dir + "disk/";
    OnOwnFileSystem(disk, "ramfs", "", [&] {
        const std::string folder = disk + "locked/";
        const std::string save = folder + "save.dat";
        ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
        const auto old = [&](const std::string& bytes) {
            WriteFile(save, bytes);
            ASSERT_EQ(::chmod(save.c_str(), 0640), 0);
        };
        // The file system is the one meant: it refuses to reserve.
        old(kOldText);
        const int fd = ::open(save.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096), 0);
        EXPECT_EQ(errno, EOPNOTSUPP);
        ::close(fd);

        const std::string longer = Lines("new", 400000);
        WithoutPrivileges([&] {
            EXPECT_TRUE(WriteBackTextFile(save.c_str(), longer));
            EXPECT_EQ(PendingWriteBackCount(), 0u);
        });
        const std::string bytes = ReadFile(save);
        EXPECT_EQ(bytes.size(), longer.size());
        EXPECT_TRUE(bytes == longer) << bytes.substr(0, 20);

        EachWriterWritesInPlace(folder, old);
    });
}

}  // namespace whole_file_writes_test
}  // namespace corvane

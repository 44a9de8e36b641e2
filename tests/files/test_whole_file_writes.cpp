// Whole-file writes (line and INI write-backs, pictures, object files) where the
// usual new file beside the old one cannot be made or would go astray: a folder that
// may not be changed, a name that is a symbolic link, a read-only file. Each ends as
// deleting the name and making the file anew ends.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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

}  // namespace whole_file_writes_test
}  // namespace corvane

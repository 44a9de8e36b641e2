// The temporary files of write-backs: those that a killed save left behind go when
// the next write-back to their folder begins; those of saves under way stay.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "files/text_file_io.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace write_back_temporaries_test {

using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

std::string MakeFolder(const std::string& name) {
    const std::string folder = TempDir() + name + "/";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// The names in `folder` that begin with ".~wb".
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(".~wb", 0) == 0) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Leftovers of killed write-backs: of a process number no process has, and of this
// process's own number but no write-back of it (an earlier process had the number);
// and files that are no leftovers: a write-back of a process that runs (the system's
// first process) and names the write-backs never make.
void PlantTemporaries(const std::string& folder) {
    const std::string self = std::to_string(::getpid());
    for (const std::string& leaf : {std::string(".~wb999999999-0.tmp"), ".~wb" + self + "-4000000000.tmp",
                                    std::string(".~wb1-3.tmp"), std::string(".~wbnotours.txt"),
                                    std::string(".~wb999999999-0.tmp.bak")})
        WriteFile(folder + leaf, "half");
}

const std::vector<std::string> kKept = {".~wb1-3.tmp", ".~wb999999999-0.tmp.bak", ".~wbnotours.txt"};


TEST(WriteBackTemporaries, LeftoversGoWhenAWriteBackToTheirFolderBegins) {
    const std::string ini = MakeFolder("settings");
    const std::string lines = MakeFolder("levels");
    const std::string untouched = MakeFolder("untouched");
    for (const std::string& f : {ini, lines, untouched}) PlantTemporaries(f);

    OpenIniFile(RuntimeString((ini + "game.ini").c_str()));
    PutIniValue("game", "level", "3");
    OpenIniFile(RuntimeString((TempDir() + "other.ini").c_str()));
    EXPECT_EQ(ReadFile(ini + "game.ini"), "[game]\r\nlevel=3\r\n");
    EXPECT_EQ(Temporaries(ini), kKept);

    WriteLineFileText(RuntimeString((lines + "scores.txt").c_str()), 0, "100");
    lineFileCache.Select(nullptr);
    EXPECT_EQ(ReadFile(lines + "scores.txt"), "100\r\n");
    EXPECT_EQ(Temporaries(lines), kKept);

    // A folder nothing was written back to keeps everything.
    EXPECT_EQ(Temporaries(untouched).size(), 5u);
    GlobalIniFile().Clear();
}

TEST(WriteBackTemporaries, WriteBacksOnSeveralThreadsToOneFolderAllLand) {
    // Each thread spells the folder its own way, and each cleans the folder before it
    // writes: none takes another's file under way for a leftover.
    const std::string folder = MakeFolder("shared");
    const std::string spellings[] = {folder, folder + "./", folder.substr(0, folder.size() - 1) + "//"};
    constexpr int kThreads = 6;
    constexpr int kRounds = 60;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = spellings[t % 3] + "file" + std::to_string(t) + ".txt";
            for (int r = 0; r < kRounds; ++r)
                if (!ReplaceFileContents(name.c_str(), std::to_string(r) + std::string(20000, 'x'))) ++failures[t];
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[t], 0);
        EXPECT_EQ(ReadFile(folder + "file" + std::to_string(t) + ".txt"), std::to_string(kRounds - 1) + std::string(20000, 'x'));
    }
    EXPECT_TRUE(Temporaries(folder).empty());
}

}  // namespace write_back_temporaries_test
}  // namespace corvane

// The temporary files of write-backs: those that a killed save left behind go when
// the next write-back to their folder begins; those of saves under way stay, whatever
// process number their writer has where the clean-up runs.
#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Leftovers of killed write-backs, which no process holds: of a process number no
// process has, of this process's own number, and of the number of a process that runs
// (the system's first process); and names the write-backs never make.
void PlantTemporaries(const std::string& folder) {
    const std::string self = std::to_string(::getpid());
    for (const std::string& leaf : {std::string(".~wb999999999-0.tmp"), ".~wb" + self + "-4000000000.tmp",
                                    std::string(".~wb1-3.tmp"), std::string(".~wbnotours.txt"),
                                    std::string(".~wb999999999-0.tmp.bak")})
        WriteFile(folder + leaf, "half");
}

const std::vector<std::string> kKept = {".~wb999999999-0.tmp.bak", ".~wbnotours.txt"};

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

// One byte through a pipe, to say a step is done; Await gives up after 20 s.
void Signal(int fd) { (void)!::write(fd, "x", 1); }
bool Await(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, 20000) == 1 && ::read(fd, &c, 1) == 1;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
};

// Begins a write-back of `name`, says so on `ready`, and finishes it once `go` gets a
// byte; the exit status says whether it landed.
[[noreturn]] void WriteInTwoSteps(const std::string& name, int ready, int go) {
    FileReplacement file(name.c_str(), WriteNotice::Quiet);
    bool ok = file.Opened() && file.Write("first half, ", 12);
    Signal(ready);
    ok = Await(go) && ok && file.Write("second half", 11) && file.Commit();
    ::_exit(ok ? 0 : 1);
}

// Like fork, into a PID namespace of its own, where the child is process 1.
pid_t ForkIntoNewPidNamespace() {
    std::fflush(nullptr);
    return static_cast<pid_t>(::syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// A process number no process of this namespace has.
pid_t UnusedPid() {
    long max = 32768;
    if (std::FILE* f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        if (std::fscanf(f, "%ld", &max) != 1) max = 32768;
        std::fclose(f);
    }
    for (pid_t p = static_cast<pid_t>(max - 1); p > 300; --p)
        if (::kill(p, 0) != 0 && errno == ESRCH) return p;
    return 0;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A writer in a PID namespace of its own (a container sharing the folder) has a
// process number that names no process, or another one, where the clean-up runs: its
// file under way stays all the same, and it lands.
TEST(WriteBackTemporaries, AWriterInAnotherPidNamespaceKeepsItsFileUnderWay) {
    const std::string folder = MakeFolder("namespaced");
    const pid_t inner = UnusedPid();
    ASSERT_GT(inner, 1);
    Pipe ready, go;
    const pid_t first = ForkIntoNewPidNamespace();
    ASSERT_GE(first, 0) << std::strerror(errno);
    if (first == 0) {
        // Process 1 of the namespace makes the writer's number `inner` there.
        std::FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
        if (last == nullptr || std::fprintf(last, "%d", inner - 1) < 0 || std::fclose(last) != 0) ::_exit(2);
        const pid_t writer = ::fork();
        if (writer == 0) {
            if (::getpid() != inner) ::_exit(3);
            WriteInTwoSteps(folder + "saved.txt", ready.fd[1], go.fd[0]);
        }
        ::_exit(writer > 0 ? ExitStatus(writer) : 4);
    }
    ::close(ready.fd[1]);
    ready.fd[1] = -1;
    ASSERT_TRUE(Await(ready.fd[0]));
    // Its file carries a number that no process has here.
    ASSERT_EQ(::kill(inner, 0), -1);
    const std::vector<std::string> underWay = Temporaries(folder);
    ASSERT_EQ(underWay.size(), 1u);
    EXPECT_EQ(underWay[0].rfind(".~wb" + std::to_string(inner) + "-", 0), 0u) << underWay[0];

    EXPECT_TRUE(ReplaceFileContents((folder + "other.txt").c_str(), "other"));
    Signal(go.fd[1]);
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(ReadFile(folder + "saved.txt"), "first half, second half");
    EXPECT_TRUE(Temporaries(folder).empty());
}

// A writer killed mid-write leaves its file; it goes at the next write-back, also
// when a running process has its number here (here: the system's first process).
TEST(WriteBackTemporaries, AKilledWritersFileGoesWhateverRunsUnderItsNumber) {
    const std::string folder = MakeFolder("killed");
    Pipe ready, go;
    const pid_t first = ForkIntoNewPidNamespace();
    ASSERT_GE(first, 0) << std::strerror(errno);
    if (first == 0) WriteInTwoSteps(folder + "lost.txt", ready.fd[1], go.fd[0]);
    ::close(ready.fd[1]);
    ready.fd[1] = -1;
    ASSERT_TRUE(Await(ready.fd[0]));
    ASSERT_EQ(Temporaries(folder).size(), 1u);
    EXPECT_EQ(Temporaries(folder)[0].rfind(".~wb1-", 0), 0u);
    ::kill(first, SIGKILL);
    EXPECT_EQ(ExitStatus(first), 128 + SIGKILL);

    // A write-back of this process under way stays.
    FileReplacement live((folder + "live.txt").c_str(), WriteNotice::Quiet);
    ASSERT_TRUE(live.Opened());
    EXPECT_TRUE(ReplaceFileContents((folder + "other.txt").c_str(), "other"));
    EXPECT_EQ(Temporaries(folder).size(), 1u);
    EXPECT_TRUE(live.Write("live", 4) && live.Commit());
    EXPECT_EQ(ReadFile(folder + "live.txt"), "live");
    EXPECT_TRUE(Temporaries(folder).empty());
    EXPECT_FALSE(glintmaze_test::FileExists(folder + "lost.txt"));
}

}  // namespace write_back_temporaries_test
}  // namespace corvane

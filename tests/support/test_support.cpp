/*
 * Process and filesystem helpers for the tests: per-test temporary folders, whole-file reads and
 * writes, shell commands, child programs with a non-blocking output pipe, forked bodies run
 * without capabilities or on a private mount, deadline waits, memory limits and readings, a
 * private Xvfb display and window lookup with xdotool. TempDir reads the TMPDIR that the test main
 * points at a fresh folder. WaitUntil underlies EndsWithoutWaitingOnPipes and FindProgramWindow.
 * RunInChild does the forking for both privilege helpers.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace glintmaze_test {

std::string MakeFreshTempDir() {
    const char* base = std::getenv("GLINTMAZE_TEST_TMP_BASE");
    // The trailing slash is needed because MakeFreshTempDirIn appends its name pattern directly to
    // the parent.
    return MakeFreshTempDirIn(std::string(base && *base ? base : "/tmp") + "/");
}

std::string MakeFreshTempDirIn(const std::string& parent) {
    std::string pattern = parent + "glintmaze-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // On failure the caller gets "/tmp/" itself instead of a fresh folder.
    if (!mkdtemp(buf.data())) return "/tmp/";
    // The result always ends in '/', so file names can be appended directly.
    return std::string(buf.data()) + "/";
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // The error_code form reports failure, including a missing path, through ec instead of
    // throwing, and ec is then ignored.
    std::filesystem::remove_all(path, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string RunCommand(const std::string& command, int* exitCode) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (exitCode) *exitCode = -1;
        return out;
    }
    std::array<char, 4096> chunk{};
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), p)) > 0) out.append(chunk.data(), n);
    const int status = pclose(p);
    // -1 also covers a command ended by a signal.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string TempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    // Guarantees a trailing slash whatever TMPDIR holds.
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace glintmaze_test

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace glintmaze_test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnvironment) {
    int fds[2];
    // When no pipe can be made the constructor returns without forking.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Only the child's standard output goes to the pipe; standard error stays shared with the
        // test.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // A test program started by a test runs whole, not as a shard of its parent.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        // putenv keeps a pointer to the string; the child's copy of the vector lives until execv
        // replaces the process.
        for (const std::string& kv : extraEnvironment) putenv(const_cast<char*>(kv.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // 127 reports a program that could not be started.
        _exit(127);
    }
    close(fds[1]);
    outFd_ = fds[0];
    // Non-blocking so Drain's read loop ends at an empty pipe instead of waiting for more output.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A child that was never reaped is killed and waited for, so it does not outlive the object.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
}

void ChildProcess::Drain(int timeoutMs) {
    pollfd p{outFd_, POLLIN, 0};
    // Waits up to timeoutMs for data, then reads everything available; poll also returns at end of
    // file, where read gives 0.
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(outFd_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches all output gathered so far, so text that arrived during earlier calls counts.
    while (output_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        Drain(50);
    }
    return true;
}

int ChildProcess::WaitForExit(int timeoutMs) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG lets the loop keep draining the pipe while waiting, so a child blocked on a full
        // pipe can still finish.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // Collects whatever output remained after the child ended.
            Drain(0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            // On timeout the child is killed and reaped, and the result is -1 as for an abnormal
            // end.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            reaped_ = true;
            return -1;
        }
        Drain(20);
    }
}

namespace {

// Runs `body` in a forked child and answers its exit status (0 to 255), or -1 when the
// child did not end normally.
int RunInChild(const std::function<int()>& body) {
    // Flushed before the fork so buffered output is not written once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int result = body();
        std::fflush(nullptr);
        // _exit skips atexit handlers and static destructors in the child; the exit status keeps
        // only the low 8 bits of result.
        _exit(result);
    }
    int status = 0;
    // Retries a wait interrupted by a signal.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes `text` to the existing file `path` in one write(2), as the id maps of a user
// namespace must be written (WriteFile's stream gives no such promise); false when
// it was not taken whole.
bool WriteWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write counts as failure.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace

int RunWithoutPrivileges(const std::function<int()>& body) {
    return RunInChild([&] {
        // No capability left: a root process then has the owner's rights only.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        // 125 reports that the capabilities could not be dropped; body is then not run.
        if (::syscall(SYS_capset, &header, data) != 0) return 125;
        return body();
    });
}

int RunOnOwnFileSystem(const std::string& folder, const char* type, const std::string& options,
                       const std::function<int()>& body) {
    return RunInChild([&] {
        // The ids are read before unshare because the new user namespace's maps are written from
        // them.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // A plain mount namespace is tried first, which succeeds only for a process already
        // allowed to mount.
        if (::unshare(CLONE_NEWNS) != 0) {
            // Without the right to mount: a user namespace makes this process its root.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteWhole("/proc/self/setgroups", "deny") ||
                !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return kNoOwnFileSystem;
        }
        // What is mounted here stays here, and ends with the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("glintmaze-test", folder.c_str(), type, 0, options.c_str()) != 0)
            return kNoOwnFileSystem;
        // body sees folder covered by the new filesystem; the mount goes away with the child's
        // namespace.
        return body();
    });
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 20 ms; the condition is checked at least once, and not again after the deadline
    // has passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

bool EndsWithoutWaitingOnPipes(const std::function<void()>& work, const std::vector<std::string>& fifos,
                               int timeoutMs) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // inTime records whether work ended before the timeout; the loop below only helps it end
    // afterwards.
    const bool inTime = WaitUntil([&] { return done.load(); }, timeoutMs);
    // A non-blocking open for writing meets any reader waiting in open on the FIFO and lets it
    // continue, so work can end and be joined; the answer stays false.
    while (!done) {
        // Opening a pipe for writing without waiting succeeds only while it has a reader.
        for (const std::string& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return inTime;
}

bool LimitAddressSpaceGrowth(std::size_t bytes) {
    const std::string status = ReadFile("/proc/self/status");
    const std::size_t at = status.find("VmSize:");
    if (at == std::string::npos) return false;
    // VmSize is in KiB; the limit is the current size plus bytes, so the process can grow by at
    // most bytes more.
    const long sizeKiB = std::atol(status.c_str() + at + 7);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(sizeKiB) * 1024 + bytes;
    // Soft and hard limits are both set, and an unprivileged process cannot raise the hard one
    // again.
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // The second statm field counts resident pages; 0 when the file cannot be read.
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace glintmaze_test

namespace glintmaze_test {

int StartPrivateDisplay() {
    int fds[2];
    // Xvfb writes the display number it picked, ended by a newline, to this pipe (-displayfd).
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        // Quiet: the server's own messages are not the test's output.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // No number means the server did not start; it is killed and reaped.
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    // DISPLAY is set for this process and the programs it starts afterwards.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

void StopPrivateDisplay(int pid) {
    // Values of 0 or below mean no server was started.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::string DisplayWithoutServer() {
    // From 5000 up, the first number with neither an X socket nor a lock file, so nothing answers
    // on that display.
    for (int n = 5000;; ++n) {
        const std::string number = std::to_string(n);
        if (!FileExists("/tmp/.X11-unix/X" + number) && !FileExists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
}

}  // namespace glintmaze_test

namespace glintmaze_test {

std::string TrimEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string FindProgramWindow(int pid) {
    std::string id;
    // Retries xdotool for up to 10 s until a window of the process whose name starts with
    // "Glintmaze" appears; the first id is kept, and "" is returned when none appeared.
    WaitUntil(
        [&] {
            id = TrimEnd(RunCommand("xdotool search --pid " + std::to_string(pid) +
                                    " --name '^Glintmaze' 2>/dev/null | head -1"));
            return !id.empty();
        },
        10000);
    return id;
}

}  // namespace glintmaze_test

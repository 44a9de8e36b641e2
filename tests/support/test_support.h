// Small helpers shared by the tests.
#pragma once

// 1 in a build under AddressSanitizer (GCC and clang say so differently): tests that
// limit the address space or time real input skip themselves there.
#if defined(__SANITIZE_ADDRESS__)
#define GLINTMAZE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINTMAZE_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef GLINTMAZE_TEST_UNDER_ASAN
#define GLINTMAZE_TEST_UNDER_ASAN 0
#endif

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace glintmaze_test {

// A new empty folder under the system's temporary folder, with a trailing '/'.
std::string MakeFreshTempDir();
// A new empty folder inside `parent` (which ends with '/'), with a trailing '/'.
std::string MakeFreshTempDirIn(const std::string& parent);
// Removes a folder and everything below it.
void RemoveTree(const std::string& path);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Runs a shell command line (test tooling only) and answers its standard output.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);
// The temporary folder the runtime uses ($TMPDIR with a trailing '/').
std::string TempDir();
// The text without the line ends and blanks at its end.
std::string TrimEnd(std::string s);
// The X id of the game's window (its name begins "Glintmaze"), owned by `pid`;
// waits up to 10 s for it to appear; "" when it does not.
std::string FindProgramWindow(int pid);

}  // namespace glintmaze_test

namespace glintmaze_test {

// A program started by a test, its standard output read through a pipe.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Reads standard output until `text` has appeared or `timeoutMs` passed.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    const std::string& Output() const { return output_; }
    // Waits for the process to end; answers its exit status, or -1 when it did not end
    // normally within the time (it is then killed).
    int WaitForExit(int timeoutMs);
    int Pid() const { return pid_; }

private:
    void Drain(int timeoutMs);
    int pid_ = -1;
    int outFd_ = -1;
    std::string output_;
    bool reaped_ = false;
};

// Runs `body` in a child process without any of the superuser's powers (all its
// capabilities dropped), so that file permissions hold for it even when the tests run
// as root. Answers the exit status the body returns (0 to 255), or -1 when the child
// did not end normally. Expectations inside the body do not reach the test: it says
// what it found through its result.
int RunWithoutPrivileges(const std::function<int()>& body);

// Runs `body` in a child process with a mount namespace of its own, in which a new
// file system of `type` ("tmpfs", "ramfs") mounted with `options` (as mount(8)'s -o
// takes them, "size=1m,nr_inodes=64") covers the existing folder `folder`: a small
// disk to fill, gone when the child ends.
// The child is root of the namespace, through a user namespace where the tests do not
// run as root. Answers the body's exit status as RunWithoutPrivileges does, or
// kNoOwnFileSystem when the file system could not be mounted.
inline constexpr int kNoOwnFileSystem = 77;
int RunOnOwnFileSystem(const std::string& folder, const char* type, const std::string& options,
                       const std::function<int()>& body);

// Polls `condition` every 20 ms until it holds or `timeoutMs` passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Makes a named pipe (mkfifo) at `path`.
bool MakeFifo(const std::string& path);
// Runs `work` on a thread of its own and answers whether it ended within `timeoutMs`.
// When it has not, a reader left waiting on one of the named pipes `fifos` is let go
// (a writer opens the pipe and closes it, so the reader meets an empty file) until
// `work` ends: a regression fails the test instead of hanging it.
bool EndsWithoutWaitingOnPipes(const std::function<void()>& work, const std::vector<std::string>& fifos,
                               int timeoutMs = 10000);

// Lets this process's address space grow by at most `bytes` beyond its present size
// (RLIMIT_AS), for a child process that must meet a failed allocation; false when the
// limit cannot be set. Of no use under AddressSanitizer, whose shadow memory takes up
// any limit: kAddressLimitUsable says whether it serves in this build.
bool LimitAddressSpaceGrowth(std::size_t bytes);
inline constexpr bool kAddressLimitUsable = !GLINTMAZE_TEST_UNDER_ASAN;

// Resident bytes of this process (/proc/self/statm); 0 when it cannot be read.
std::size_t ResidentBytes();

}  // namespace glintmaze_test

namespace glintmaze_test {

// Starts an X server of this test process's own (Xvfb, 640 x 480 x 24), so that the
// windows of tests running side by side never take each other's focus, and points
// DISPLAY at it. Answers the server's pid, or -1 when none could be started (DISPLAY
// is then left as it was).
int StartPrivateDisplay();
void StopPrivateDisplay(int pid);
// A display name (":5000", ...) that no X server serves: neither its socket nor its
// lock file exists.
std::string DisplayWithoutServer();

}  // namespace glintmaze_test

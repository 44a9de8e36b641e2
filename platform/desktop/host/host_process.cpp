/*
 * Runs external programs without a shell. SplitCommandLine turns a Windows-style command line into
 * an argument vector, FindProgram resolves a name the way the spawn does, and Spawn starts it with
 * posix_spawnp so the child keeps only descriptors 0 to 2. Processes handed to DetachProcess are
 * kept in a list that is reaped without blocking whenever a process is detached or started.
 * RunAndCapture adds a pipe on the child's standard output, drains it to end of file and only then
 * waits for the exit status.
 */
#include "platform/desktop/host/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// The process's environment, passed unchanged to every child.
extern char** environ;

namespace corvane::host {

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::vector<ProcessId>& DetachedProcesses() {
    static std::vector<ProcessId> list;
    return list;
}

void ReapDetached() {
    auto& list = DetachedProcesses();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](ProcessId pid) {
                                  int status = 0;
                                  const pid_t r = ::waitpid(pid, &status, WNOHANG);
                                  // An ended child (r == pid) or one no longer ours to wait for
                                  // (ECHILD) leaves the list; a running one makes waitpid answer 0
                                  // and stays.
                                  return r == pid || (r < 0 && errno == ECHILD);
                              }),
               list.end());
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// posix_spawnp with the given file actions; every other descriptor is closed in the child.
bool Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions, ProcessId* pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Added after any dup2 the caller put in, so a descriptor already moved to 0, 1 or 2 survives
    // while its original number above 2 is closed.
    posix_spawn_file_actions_addclosefrom_np(actions, 3);
    pid_t child = -1;
    // posix_spawnp searches PATH itself when args[0] holds no slash; its failure comes back as rc,
    // not through errno.
    const int rc = ::posix_spawnp(&child, args[0], actions, nullptr, args.data(), environ);
    if (rc != 0) return false;
    *pid = child;
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    const char* p = commandLine.c_str();
    while (IsBlankOrTab(*p)) ++p;
    if (*p == '\0') return args;

    // The program name: quotes group, backslashes are part of the path.
    std::string name;
    bool quoted = false;
    // The name keeps its backslashes: only quotes toggle grouping, and they are dropped.
    for (; *p != '\0' && (quoted || !IsBlankOrTab(*p)); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            name += *p;
    }
    args.push_back(name);

    for (;;) {
        while (IsBlankOrTab(*p)) ++p;
        if (*p == '\0') break;
        std::string arg;
        quoted = false;
        while (*p != '\0' && (quoted || !IsBlankOrTab(*p))) {
            std::size_t backslashes = 0;
            while (*p == '\\') {
                ++backslashes;
                ++p;
            }
            if (*p == '"') {
                arg.append(backslashes / 2, '\\');
                // Odd count: three backslashes then a quote give one backslash and a literal
                // quote, leaving the quoted state as it was.
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && p[1] == '"') {
                    arg += '"';
                    ++p;
                } else {
                    quoted = !quoted;
                }
                ++p;
                continue;
            }
            // Backslashes not followed by a quote stay as they are, including trailing ones at the
            // end of the line.
            arg.append(backslashes, '\\');
            if (*p == '\0' || (!quoted && IsBlankOrTab(*p))) break;
            arg += *p++;
        }
        args.push_back(arg);
    }
    return args;
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string::size_type start = 0;
    // The <= lets the last entry, even an empty one after a trailing colon, be examined; start
    // then passes the end and the loop stops.
    while (start <= folders.size()) {
        std::string::size_type end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry would mean the current directory: never searched.
        if (end > start) {
            std::string candidate = folders.substr(start, end - start);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool StartProcess(const std::vector<std::string>& argv, ProcessId* pid) {
    ReapDetached();
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    const bool ok = Spawn(argv, &actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

std::uint32_t WaitForProcess(ProcessId pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // A failed wait, such as for a process that is not our child, also gives 0, the same as a
    // clean exit.
    if (r != pid) return 0;
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    // A process ended by signal 9 thus reports 137.
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 0;
}

void DetachProcess(ProcessId pid) {
    DetachedProcesses().push_back(pid);
    ReapDetached();
}

bool RunAndCapture(const std::vector<std::string>& argv, std::string& output, std::uint32_t* exitStatus) {
    output.clear();
    int fds[2];
    // O_CLOEXEC keeps both ends out of children started elsewhere; in this child the dup2 puts a
    // copy on standard output, which exec does not close.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ProcessId pid = -1;
    ReapDetached();
    const bool started = Spawn(argv, &actions, &pid);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // Reading until end of file before waiting keeps a child with much output from
            // blocking on a full pipe.
            if (n <= 0) break;
            output.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    // The read end is closed on both paths before returning.
    if (!started) return false;
    const std::uint32_t status = WaitForProcess(pid);
    if (exitStatus) *exitStatus = status;
    return true;
}

}  // namespace corvane::host

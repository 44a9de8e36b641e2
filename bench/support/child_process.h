// This benchmark program started again as a child process, talked to by lines of text
// over its standard input and output: for a side that must run in a fresh process, or
// in a process of its own (a library that allows one set-up per process).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench_child {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Finish(); }

    // Starts /proc/self/exe with these arguments (the program name first); false when it
    // cannot be started.
    bool Start(std::vector<std::string> args) {
        // Close-on-exec: a later child must not hold this one's pipes open.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(stdout);
        const int spawned = posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (spawned != 0) {
            close(in[1]);
            close(out[0]);
            pid_ = 0;
            return false;
        }
        toChild_ = in[1];
        fromChild_ = out[0];
        return true;
    }

    // Sends one line (without its newline); false when the child is gone.
    bool Send(const std::string& line) {
        if (toChild_ < 0) return false;
        const std::string text = line + "\n";
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(toChild_, text.data() + at, text.size() - at);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The child's next line of output, without its newline; empty at its end.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (fromChild_ >= 0 && read(fromChild_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

    // Closes the child's input and waits for it; true when it exited with status 0.
    bool Finish() {
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
        toChild_ = fromChild_ = -1;
        if (pid_ == 0) return false;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = 0;
    int toChild_ = -1;
    int fromChild_ = -1;
};

}  // namespace bench_child

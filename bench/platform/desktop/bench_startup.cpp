// Start-up: time to the first presented frame and resident memory of the desktop
// program against a minimal SDL2 + OpenGL program (this same binary, run with
// --minimal: a 320 x 240 window, a compatibility context, one clear and one swap).
//
// Both are started as child processes, alternately, the order swapped every round.
// Each prints "Init OK" once its first frame is presented (the desktop program after
// its start-up, which presents a black frame and then its "Loading..." frame, so its
// figure includes one frame more than the minimal program's); at that line the
// benchmark reads the child's /proc status and maps, then kills it. The figures are
// the medians over the rounds; the ratios are desktop / minimal.
//
//   bench_startup [--rounds N] [--program PATH]
//
// Run it under a display (make bench uses xvfb-run) with LIBGL_ALWAYS_SOFTWARE=1 and
// SDL_AUDIODRIVER=dummy, as the tests do.
#include <SDL.h>
#include <SDL_opengl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int RunMinimal() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "minimal: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    std::puts("Init OK");
    std::fflush(stdout);
    // Stay as the desktop program would, until the benchmark has read our figures.
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_Quit();
    return 0;
}

struct Sample {
    double ms = 0;
    double rssMiB = 0;
    double hwmMiB = 0;
    double threads = 0;
    double libraries = 0;
};

double StatusField(const std::string& status, const char* key) {
    const std::size_t at = status.find(key);
    if (at == std::string::npos) return 0;
    return std::strtod(status.c_str() + at + std::strlen(key), nullptr);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Shared objects mapped by the process.
int CountLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) names.insert(path);
    }
    return static_cast<int>(names.size());
}

// Starts argv, waits for its "Init OK" line, samples it and kills it.
bool Measure(const std::vector<std::string>& args, Sample& out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // The desktop program's notice about software OpenGL would fill the report.
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string seen;
    bool ready = false;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("Init OK") != std::string::npos) {
            ready = true;
            break;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    if (ready) {
        const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
        out.ms = std::chrono::duration<double, std::milli>(end - start).count();
        out.rssMiB = StatusField(status, "VmRSS:") / 1024.0;
        out.hwmMiB = StatusField(status, "VmHWM:") / 1024.0;
        out.threads = StatusField(status, "Threads:");
        out.libraries = CountLibraries(pid);
    }
    kill(pid, SIGKILL);
    close(pipeFds[0]);
    int ignored = 0;
    waitpid(pid, &ignored, 0);
    return ready;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    return path;
}

void Record(const char* comparison, double ratio, const char* goal) {
    const char* summary = std::getenv("GLINTMAZE_BENCH_SUMMARY");
    if (!summary) return;
    if (FILE* f = std::fopen(summary, "a")) {
        std::fprintf(f, "bench_startup\t%s\t%.3f\t%s\n", comparison, ratio, goal);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 11;
    std::string program = GLINTMAZE_DESKTOP_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minimal") == 0) return RunMinimal();
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) program = argv[++i];
    }
    const std::vector<std::string> desktop{program};
    const std::vector<std::string> minimal{SelfPath(), "--minimal"};

    std::vector<Sample> ours, base;
    // One round of each first, unmeasured: the page cache then holds both.
    Sample warm;
    if (!Measure(desktop, warm) || !Measure(minimal, warm)) {
        std::fprintf(stderr, "bench_startup: a program did not reach its first frame (is there a display?)\n");
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        Sample a, b;
        const bool desktopFirst = r % 2 == 0;
        const bool ok = desktopFirst ? Measure(desktop, a) && Measure(minimal, b)
                                     : Measure(minimal, b) && Measure(desktop, a);
        if (!ok) {
            std::fprintf(stderr, "bench_startup: round %d failed\n", r);
            return 1;
        }
        ours.push_back(a);
        base.push_back(b);
    }

    auto column = [](const std::vector<Sample>& s, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& x : s) v.push_back(x.*field);
        return Median(v);
    };
    struct Row {
        const char* name;
        double Sample::*field;
    };
    const Row rows[] = {{"first frame (ms)", &Sample::ms},
                        {"VmRSS at first frame (MiB)", &Sample::rssMiB},
                        {"VmHWM at first frame (MiB)", &Sample::hwmMiB},
                        {"threads", &Sample::threads},
                        {"shared objects mapped", &Sample::libraries}};
    std::printf("start-up, median of %d interleaved rounds\n", rounds);
    std::printf("%-28s %12s %12s %8s\n", "", "desktop", "minimal", "ratio");
    for (const Row& row : rows) {
        const double a = column(ours, row.field), b = column(base, row.field);
        std::printf("%-28s %12.1f %12.1f %8.2f\n", row.name, a, b, b > 0 ? a / b : 0.0);
    }
    const double timeRatio = column(ours, &Sample::ms) / column(base, &Sample::ms);
    const double rssRatio = column(ours, &Sample::rssMiB) / column(base, &Sample::rssMiB);
    Record("first_frame_time", timeRatio, "<= 1.25");
    Record("resident_memory", rssRatio, "<= 1.40");
    return 0;
}

/*
 * Binds the FFmpeg entry points at run time. The five libraries are opened with dlopen by
 * versioned soname, and each listed function is looked up with dlsym into one shared Ffmpeg table.
 * LoadFfmpeg does this once per process under std::call_once, and Ff() hands out that same table,
 * whose pointers are all set only when LoadFfmpeg answered non-null.
 */
#include "platform/desktop/host/host_ffmpeg.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace corvane::host {

namespace {

Ffmpeg ffmpegEntries;
// Null until the first LoadFfmpeg call, and it stays null when binding failed.
const Ffmpeg* boundFfmpeg = nullptr;

// The library the headers were built against: its major version names the soname.
void* Open(const char* base, int major) {
    // Example: base "avcodec" with major 60 gives "libavcodec.so.60".
    const std::string name = "lib" + std::string(base) + ".so." + std::to_string(major);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "host: movies need %s: %s\n", name.c_str(), dlerror());
    return handle;
}

const Ffmpeg* BindFfmpeg() {
    // The libraries are opened in a chain, each only when the one before it opened, so the first
    // library that fails stops the chain and is the only one reported.
    void* avutil = Open("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* swresample = avutil ? Open("swresample", LIBSWRESAMPLE_VERSION_MAJOR) : nullptr;
    void* swscale = swresample ? Open("swscale", LIBSWSCALE_VERSION_MAJOR) : nullptr;
    void* avcodec = swscale ? Open("avcodec", LIBAVCODEC_VERSION_MAJOR) : nullptr;
    void* avformat = avcodec ? Open("avformat", LIBAVFORMAT_VERSION_MAJOR) : nullptr;
    if (!avformat) return nullptr;
    bool complete = true;
#define CORVANE_FFMPEG_BIND(library, name)                                                      \
    ffmpegEntries.name = reinterpret_cast<decltype(ffmpegEntries.name)>(dlsym(library, #name)); \
    if (!ffmpegEntries.name) {                                                                  \
        std::fprintf(stderr, "host: movies need %s from lib%s\n", #name, #library);             \
        complete = false;                                                                       \
    }
    // Every function is tried even after one is missing, so each missing name is reported before
    // the table is refused.
    CORVANE_FFMPEG_FUNCTIONS(CORVANE_FFMPEG_BIND)
#undef CORVANE_FFMPEG_BIND
    // The libraries stay loaded: a failed bind leaves them unused, not unloaded.
    return complete ? &ffmpegEntries : nullptr;
}

}  // namespace

const Ffmpeg* LoadFfmpeg() {
    static std::once_flag once;
    // A failed bind is not retried on later calls, and call_once makes concurrent first callers
    // wait for the one bind.
    std::call_once(once, [] { boundFfmpeg = BindFfmpeg(); });
    return boundFfmpeg;
}

const Ffmpeg& Ff() { return ffmpegEntries; }

}  // namespace corvane::host

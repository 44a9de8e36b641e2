// A full 320 x 240 page copied and filled by the blitter (through the display's
// operations and the simulator) against memcpy and a plain fill loop of the same
// bytes in the same memory. Each side runs alone in fresh processes
// (bench/support/bench_ratios.h), which prints each blitter time as a ratio to its
// baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/support/bench_ratios.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/upper_memory.h"

namespace {

using namespace corvane;

constexpr int PagePixels = 320 * 240;
constexpr std::size_t PageBytes = PagePixels * 2;

// The display opened once, and a page-sized picture in upper memory.
std::uint16_t* Source() {
    static std::uint16_t* source = [] {
        // The display's start-up lines would break into the table.
        std::fflush(stdout);
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("CORVANE_CONSOLE_WINDOW", "0", 1);  // the hidden console
        console::Reset();
        if (!TheConsoleDisplay().Open(0, 320, 240, 0)) std::abort();
        // The access log is a test aid; the console has none.
        console::SetAccessLogging(false);
        auto* s = static_cast<std::uint16_t*>(UpperMalloc(PageBytes));
        for (int i = 0; i < PagePixels; ++i) s[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null);
        return s;
    }();
    return source;
}

void BM_BlitterCopyPage(benchmark::State& state) {
    std::uint32_t physical = UpperPhysicalAddress(Source());
    for (auto _ : state) {
        BlitterCopy(physical, 0, 0, 640, 0, 0, 320, 240);
        benchmark::DoNotOptimize(TheConsoleDisplay().backBuffer[PagePixels - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageBytes));
}

void BM_MemcpyPage(benchmark::State& state) {
    const std::uint16_t* source = Source();
    for (auto _ : state) {
        std::memcpy(TheConsoleDisplay().backBuffer, source, PageBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageBytes));
}

void BM_BlitterFillPage(benchmark::State& state) {
    Source();
    std::uint16_t colour = 0;
    for (auto _ : state) {
        BlitterFillRect(0, 0, 320, 240, ++colour);
        benchmark::DoNotOptimize(TheConsoleDisplay().backBuffer[PagePixels - 1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageBytes));
}

void BM_PlainFillPage(benchmark::State& state) {
    Source();
    std::uint16_t colour = 0;
    for (auto _ : state) {
        std::uint16_t* p = TheConsoleDisplay().backBuffer;
        ++colour;
        for (int i = 0; i < PagePixels; ++i) p[i] = colour;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PageBytes));
}

}  // namespace

int main(int argc, char** argv) {
    bench_ratios::RegisterPair("copy_page", BM_BlitterCopyPage, BM_MemcpyPage, {static_cast<long>(PageBytes)});
    bench_ratios::RegisterPair("fill_page", BM_BlitterFillPage, BM_PlainFillPage, {static_cast<long>(PageBytes)});
    return bench_ratios::Main(argc, argv, "bench_console_blitter", {{"copy_page", 1.5, -1}, {"fill_page", 1.5, -1}});
}

// The audio output at the end of the process: the audio thread may be inside the
// mixing callback when the program ends, and nothing it touches may be gone first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/desktop/host/host_audio_output.h"

namespace corvane {
namespace {

// A source that stays inside the callback for a while each time it is called.
class SlowSource : public host::AudioSource {
public:
    void MixInto(double* accumulator, std::uint32_t frames, std::uint32_t) override {
        calls.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        for (std::uint32_t i = 0; i < frames * 2; ++i) accumulator[i] += 0.001;
    }
    std::atomic<int> calls{0};
};

class AudioShutdownTest : public testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// In a child process: the output is open, the callback is running, and the program
// ends without releasing anything, as a program that calls exit() does.
[[noreturn]] void ExitWhileTheCallbackRuns() {
    if (!host::AcquireAudioOutput()) std::exit(3);
    auto* source = new SlowSource;  // outlives the process end, like a leaked device
    host::AttachAudioSource(source);
    for (int i = 0; i < 2000 && source->calls.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(source->calls.load() > 0 ? 0 : 4);
}

TEST_F(AudioShutdownTest, TheProcessEndsCleanlyWhileTheCallbackRuns) {
    for (int run = 0; run < 5; ++run)
        EXPECT_EXIT(ExitWhileTheCallbackRuns(), testing::ExitedWithCode(0), "") << "run " << run;
}

TEST_F(AudioShutdownTest, StartingAndEndingTheOutputManyTimes) {
    SlowSource source;
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(host::AcquireAudioOutput()) << run;
        host::AttachAudioSource(&source);
        EXPECT_EQ(host::AudioOutputRate(), host::kAudioOutputRate);
        if (run % 4 == 0) {
            const int before = source.calls.load();
            for (int i = 0; i < 500 && source.calls.load() == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host::DetachAudioSource(&source);
        host::ReleaseAudioOutput();
        EXPECT_EQ(host::AudioOutputRate(), 0);
    }
    // Once detached and released, the source is never called again.
    const int calls = source.calls.load();
    EXPECT_GT(calls, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(source.calls.load(), calls);
}

}  // namespace
}  // namespace corvane

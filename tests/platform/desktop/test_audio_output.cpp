// The one audio output: SDL's own until the first music, then SDL2_mixer's, which is
// loaded only then. The sources attached before the hand-over go on after it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/desktop/host/host_audio_output.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

constexpr const char* kSdlMixer = "libSDL2_mixer-2.0.so.0";

class CountingSource : public host::AudioSource {
public:
    void MixInto(double*, std::uint32_t, std::uint32_t) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

bool MixerMapped() {
    void* handle = dlopen(kSdlMixer, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

class AudioOutputTest : public testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // True once the source has been called again after this call.
    static bool CalledAgain(const CountingSource& source) {
        const int before = source.calls.load();
        return glintmaze_test::WaitUntil([&] { return source.calls.load() > before; }, 5000);
    }
};

// Run in a fresh process (death tests re-run the binary), so that nothing before it
// loaded the library: sounds alone never load it, the first music does.
[[noreturn]] void OpenSoundsThenMusic() {
    if (MixerMapped()) std::exit(2);
    if (!host::AcquireAudioOutput()) std::exit(3);
    if (MixerMapped()) std::exit(4);
    if (!host::AcquireMusicOutput()) std::exit(5);
    std::exit(MixerMapped() ? 0 : 6);
}

TEST_F(AudioOutputTest, SdlMixerIsLoadedWithTheFirstMusicOnly) {
    EXPECT_EXIT(OpenSoundsThenMusic(), testing::ExitedWithCode(0), "");
}

TEST_F(AudioOutputTest, MusicTakesOverTheOpenOutputAndItsSourcesGoOn) {
    CountingSource source;
    ASSERT_TRUE(host::AcquireAudioOutput());
    host::AttachAudioSource(&source);
    EXPECT_TRUE(CalledAgain(source));

    ASSERT_TRUE(host::AcquireMusicOutput());
    EXPECT_EQ(host::AudioOutputRate(), host::kAudioOutputRate);
    EXPECT_TRUE(CalledAgain(source)) << "the source was lost in the hand-over";
    // A second music finds the output already handed over.
    ASSERT_TRUE(host::AcquireMusicOutput());
    host::ReleaseAudioOutput();
    host::ReleaseAudioOutput();

    // The music's shares are gone; the sound's keeps the output open.
    EXPECT_EQ(host::AudioOutputRate(), host::kAudioOutputRate);
    EXPECT_TRUE(CalledAgain(source));
    host::DetachAudioSource(&source);
    host::ReleaseAudioOutput();
    EXPECT_EQ(host::AudioOutputRate(), 0);

    // Opened again after that, the output is SDL's own and the hand-over works again.
    ASSERT_TRUE(host::AcquireAudioOutput());
    host::AttachAudioSource(&source);
    EXPECT_TRUE(CalledAgain(source));
    ASSERT_TRUE(host::AcquireMusicOutput());
    EXPECT_TRUE(CalledAgain(source));
    host::DetachAudioSource(&source);
    host::ReleaseAudioOutput();
    host::ReleaseAudioOutput();
    EXPECT_EQ(host::AudioOutputRate(), 0);
}

TEST_F(AudioOutputTest, MusicAloneOpensTheOutputForItself) {
    ASSERT_TRUE(host::AcquireMusicOutput());
    EXPECT_EQ(host::AudioOutputRate(), host::kAudioOutputRate);
    CountingSource source;
    host::AttachAudioSource(&source);
    EXPECT_TRUE(CalledAgain(source));
    host::DetachAudioSource(&source);
    host::ReleaseAudioOutput();
    EXPECT_EQ(host::AudioOutputRate(), 0);
}

}  // namespace
}  // namespace corvane

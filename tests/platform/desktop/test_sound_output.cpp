// What reaches the output: SDL's disk audio driver writes the mixed stream to a
// file, which is read back sample by sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/desktop/host/host_audio_output.h"
#include "platform/desktop/host/host_music.h"
#include "platform/desktop/sound_device.h"
#include "tests/platform/desktop/sound_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::ConstantPcm16;
using testing_support::WaveLayout;
using testing_support::WriteWave;

struct Frame {
    std::int16_t left;
    std::int16_t right;
};

std::int16_t S16(const std::string& s, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                                                static_cast<std::uint8_t>(s[at + 1]) << 8));
}

TEST(SoundOutput, PlayedSampleReachesTheOutputAtTheExpectedLevelAndPan) {
    const std::string rendered = glintmaze_test::TempDir() + "rendered.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rendered.c_str(), 1);
    const host::WindowHandle window = testing_support::MakeSoundTestWindow();
    constexpr std::uint32_t kFrames = 11025;  // half a second at 22050 Hz
    constexpr std::int16_t kValue = 8000;
    const std::string path = WriteWave("dc.wav", WaveLayout{}, ConstantPcm16(kFrames, 1, kValue));
    std::uint32_t outputFrames = 0;  // the same half second at the output's rate
    {
        SoundDevice device;
        ASSERT_EQ(device.Open(window), 1);
        outputFrames = kFrames * static_cast<std::uint32_t>(host::AudioOutputRate()) / 22050;
        SoundSlot slot;
        ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
        // Full level, full right: the left channel is silent.
        ASSERT_EQ(slot.Play(10000, 100, 0), 0);
        ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !slot.IsPlaying(0); }, 20000));
        // Half volume is -50 dB: 8000 x 10^(-50/20) = 25.3, centred.
        ASSERT_EQ(slot.Play(0, 50, 0), 0);
        ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !slot.IsPlaying(0); }, 20000));
        slot.Release();
        device.Close();  // the driver writes out what it has mixed
    }
    host::DestroyWindow(window);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::string out = glintmaze_test::ReadFile(rendered);
    ASSERT_GT(outputFrames, 0u);
    ASSERT_GE(out.size(), 2 * outputFrames * 4);
    std::uint32_t right = 0, quiet = 0, other = 0;
    std::size_t firstQuiet = out.size(), lastRight = 0;
    for (std::size_t at = 0; at + 4 <= out.size(); at += 4) {
        const Frame f{S16(out, at), S16(out, at + 2)};
        if (f.left == 0 && f.right == kValue) {
            ++right;
            lastRight = at;
        } else if (f.left == 25 && f.right == 25) {
            ++quiet;
            if (firstQuiet == out.size()) firstQuiet = at;
        } else if (f.left != 0 || f.right != 0) {
            ++other;
        }
    }
    EXPECT_EQ(right, outputFrames);
    EXPECT_EQ(quiet, outputFrames);
    EXPECT_EQ(other, 0u);
    EXPECT_LT(lastRight, firstQuiet);
}

// Once music has been opened, SDL2_mixer holds the output: sounds are added to its
// stream and reach the output as before.
TEST(SoundOutput, SoundsReachTheOutputOnceMusicHoldsIt) {
    const std::string rendered = glintmaze_test::TempDir() + "rendered.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rendered.c_str(), 1);
    const host::WindowHandle window = testing_support::MakeSoundTestWindow();
    constexpr std::uint32_t kFrames = 4410;  // a fifth of a second at 22050 Hz
    constexpr std::int16_t kValue = -6000;
    const std::string sound = WriteWave("dc.wav", WaveLayout{}, ConstantPcm16(kFrames, 1, kValue));
    // Silent music: whatever it adds is 0.
    WaveLayout stereo;
    stereo.channels = 2;
    stereo.rate = 44100;
    const std::string silence = WriteWave("silence.wav", stereo, ConstantPcm16(4410, 2, 0));
    std::uint32_t outputFrames = 0;
    {
        SoundDevice device;
        ASSERT_EQ(device.Open(window), 1);
        const host::MusicHandle music = host::OpenMusic(silence.c_str());
        ASSERT_NE(music, host::kNoMusic);
        outputFrames = kFrames * static_cast<std::uint32_t>(host::AudioOutputRate()) / 22050;
        SoundSlot slot;
        ASSERT_EQ(slot.Load(&device, sound.c_str(), 1), 1);
        ASSERT_EQ(slot.Play(0, 100, 0), 0);  // full level, centred
        ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !slot.IsPlaying(0); }, 20000));
        slot.Release();
        host::CloseMusic(music);
        device.Close();
    }
    host::DestroyWindow(window);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::string out = glintmaze_test::ReadFile(rendered);
    std::uint32_t played = 0, other = 0;
    for (std::size_t at = 0; at + 4 <= out.size(); at += 4) {
        const Frame f{S16(out, at), S16(out, at + 2)};
        if (f.left == kValue && f.right == kValue) ++played;
        else if (f.left != 0 || f.right != 0) ++other;
    }
    ASSERT_GT(outputFrames, 0u);
    EXPECT_EQ(played, outputFrames);
    EXPECT_EQ(other, 0u);
}

}  // namespace
}  // namespace corvane

// Sound slots on SDL_mixer under SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/handheld/sound/sound_device.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

// A 16-bit mono PCM WAV of `samples` samples at 44100 Hz.
std::string WaveFile(std::uint32_t samples) {
    // Builds the whole file in memory; for 44100 samples the data chunk is 88200 bytes and the
    // RIFF size field is 36 + 88200 = 88236, the 36 counting the bytes after that field up to the
    // samples.
    std::string w;
    const auto u32 = [&](std::uint32_t v) {
        // Little-endian, as RIFF requires: the lowest byte goes first.
        for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i));
    };
    const auto u16 = [&](std::uint16_t v) {
        w += static_cast<char>(v);
        w += static_cast<char>(v >> 8);
    };
    w += "RIFF";
    u32(36 + samples * 2);
    w += "WAVEfmt ";
    // fmt chunk: 16 bytes long, format 1 (PCM), 1 channel, 44100 Hz, 88200 bytes per second (44100
    // × 2), 2-byte blocks, 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    w += "data";
    u32(samples * 2);
    // A sawtooth from 0 to 29700, below the signed 16-bit maximum, repeating every 100 samples.
    for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 100) * 300));
    return w;
}

class HandheldSoundTest : public testing::Test {
protected:
    std::string dir;
    std::unique_ptr<SoundDevice> device;

    void SetUp() override {
        // Set before the device is made so SDL opens the dummy driver and needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir = glintmaze_test::MakeFreshTempDir();
        // 44100 samples is one second, long enough that both slots are still playing when checked.
        glintmaze_test::WriteFile(dir + "beep.wav", WaveFile(44100));
        device = std::make_unique<SoundDevice>();
        ASSERT_EQ(device->opened, 1);
    }
    void TearDown() override {
        device->Close();
        device.reset();
    }
};

TEST_F(HandheldSoundTest, TheMixerOpensAtTheConsolesFormat) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
}

TEST_F(HandheldSoundTest, SlotsLoadPlayAtTheirVolumeAndStopEverything) {
    SoundSlot a, b;
    EXPECT_EQ(a.Load(device.get(), (dir + "beep.wav").c_str(), 1), 1);
    ASSERT_NE(a.chunk, nullptr);
    b.Load(device.get(), (dir + "beep.wav").c_str(), 1);
    const int ca = a.Play(0, 50, 0);
    ASSERT_GE(ca, 0);
    // SDL_mixer's volume runs to 128, so 50 percent gives 50 * 128 / 100 = 64.
    EXPECT_EQ(Mix_VolumeChunk(a.chunk, -1), 50 * 128 / 100);
    const int cb = b.Play(0, 100, 0);
    ASSERT_GE(cb, 0);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(Mix_VolumeChunk(b.chunk, -1), 128);
    EXPECT_TRUE(SoundSlot::IsPlaying(ca));
    EXPECT_TRUE(SoundSlot::IsPlaying(cb));
    EXPECT_FALSE(SoundSlot::IsPlaying(-1));
    // Stopping one slot silences every channel.
    EXPECT_EQ(a.Stop(), 1);
    EXPECT_FALSE(SoundSlot::IsPlaying(ca));
    EXPECT_FALSE(SoundSlot::IsPlaying(cb));
    a.Release();
    EXPECT_EQ(a.chunk, nullptr);
    // After Release the slot has no chunk, and Play answers -1, the value IsPlaying treats as not
    // playing.
    EXPECT_EQ(a.Play(0, 100, 0), -1);
}

TEST_F(HandheldSoundTest, AMissingOrOtherCaseFileLeavesTheSlotEmpty) {
    SoundSlot s;
    // Load still answers 1 although no file matches: the lookup is case-sensitive.
    EXPECT_EQ(s.Load(device.get(), (dir + "BEEP.WAV").c_str(), 1), 1);
    EXPECT_EQ(s.chunk, nullptr);
    EXPECT_EQ(s.Play(0, 100, 0), -1);
    s.Load(device.get(), (dir + "beep.wav").c_str(), 1);
    ASSERT_NE(s.chunk, nullptr);
    s.Load(device.get(), (dir + "nothing.wav").c_str(), 1);  // the old sample goes
    EXPECT_EQ(s.chunk, nullptr);
}

}  // namespace
}  // namespace corvane

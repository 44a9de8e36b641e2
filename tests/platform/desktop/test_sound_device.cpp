// The sound device and its slots on SDL's dummy audio driver: WAV loading, copies
// and their rotation, volume and pan, status while playing and after stopping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/desktop/host/host_audio.h"
#include "platform/desktop/sound_device.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/platform/desktop/sound_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::ConstantPcm16;
using testing_support::CountingPcm;
using testing_support::SoundTest;
using testing_support::WaveLayout;
using testing_support::WriteWave;

// The whole contents of a buffer, read through a lock.
std::string BufferBytes(host::SoundBuffer& b) {
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // A failed lock yields an empty string. Only the first locked region is copied; the second
    // region is passed back only to Unlock.
    if (!b.Lock(0, 0, &first, &n1, &second, &n2, host::kLockEntireBuffer)) return {};
    std::string out(static_cast<const char*>(first), n1);
    b.Unlock(first, n1, second, n2);
    return out;
}

// A sound of `ms` milliseconds, 16-bit mono at 22050 Hz.
std::string LongSound(const std::string& name, int ms) {
    // The frame count truncates: 50 ms gives 22050 × 50 / 1000 = 1102 frames.
    return WriteWave(name, WaveLayout{}, ConstantPcm16(static_cast<std::uint32_t>(22050 * ms / 1000), 1, 1000));
}

// The primary buffer must be 22050 Hz, 16-bit stereo. The caps structure reports size 96 with the
// 16-bit secondary flag set. SetWindow must move the cooperative window to the new handle.
TEST_F(SoundTest, DeviceOpensForItsWindowWithTheStereoOutputFormat) {
    ASSERT_NE(device.directSound, nullptr);
    EXPECT_EQ(device.directSound->CooperativeWindow(), window);
    const host::WaveFormat out = device.directSound->PrimaryFormat();
    EXPECT_EQ(out.samplesPerSec, 22050u);
    EXPECT_EQ(out.bitsPerSample, 16);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(device.caps.size, 96u);
    EXPECT_NE(device.caps.flags & host::kCapsSecondary16Bit, 0u);

    // A new main window after a screen-mode change.
    const host::WindowHandle other = testing_support::MakeSoundTestWindow();
    device.SetWindow(other);
    EXPECT_EQ(device.directSound->CooperativeWindow(), other);
    host::DestroyWindow(other);
}

// Open with no window answers 0 yet still creates directSound, so a slot can load onto it. Close
// nulls directSound, after which QueryCaps fails.
TEST_F(SoundTest, OpenWithoutAWindowFailsButKeepsTheDevice) {
    SoundDevice second;
    EXPECT_EQ(second.Open(host::kNoWindow), 0);
    ASSERT_NE(second.directSound, nullptr);
    // Slots may still make buffers on it.
    const std::string path = LongSound("a.wav", 50);
    EXPECT_EQ(slots[0].Load(&second, path.c_str(), 1), 1);
    slots[0].Release();
    second.Close();
    EXPECT_EQ(second.directSound, nullptr);
    EXPECT_FALSE(second.QueryCaps());
}

TEST_F(SoundTest, NoAudioDeviceMakesEveryLoadAndPlayFailQuietly) {
    // With this fault, Open creates no directSound. Every slot call then returns its failure value
    // and leaves copyCount at 0 and loadName null, and a null device pointer fails the same way.
    host::Faults().noAudioDevice = true;
    SoundDevice none;
    EXPECT_EQ(none.Open(window), 0);
    EXPECT_EQ(none.directSound, nullptr);
    const std::string path = LongSound("a.wav", 50);
    SoundSlot slot;
    EXPECT_EQ(slot.Load(&none, path.c_str(), 2), 0);
    EXPECT_EQ(slot.copyCount, 0);
    EXPECT_EQ(slot.loadName, nullptr);
    EXPECT_EQ(slot.Play(0, 100, 0), -1);
    EXPECT_EQ(slot.Stop(), 0);
    EXPECT_FALSE(slot.IsPlaying(0));
    EXPECT_EQ(slot.Load(nullptr, path.c_str(), 1), 0);
}

TEST_F(SoundTest, LoadsEveryWaveLayoutWithItsFormatAndSamples) {
    struct Case {
        const char* what;
        WaveLayout layout;
        // Expected from the layout's channel count, with the sample bytes unchanged.
        std::uint16_t channels;  // as the buffer gets it
        std::size_t bytes;
    };
    WaveLayout mono8;
    mono8.bits = 8;
    mono8.rate = 11025;
    WaveLayout mono16;
    WaveLayout stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    WaveLayout stereo16;
    stereo16.channels = 2;
    stereo16.rate = 44100;
    WaveLayout factShort = mono16;
    factShort.factLength = 4;
    WaveLayout long18WithFact = stereo16;
    long18WithFact.formatLength = 18;
    long18WithFact.factLength = 4;
    WaveLayout otherTags = mono16;
    otherTags.riff = "RIFX";
    otherTags.wave = "WAVX";
    otherTags.fmt = "junk";
    // Each expected format follows from the layout: blockAlign = channels × bits / 8, e.g. 2 × 16
    // / 8 = 4 for 16-bit stereo, and avgBytesPerSec = rate × blockAlign = 44100 × 4 = 176400. The
    // otherTags case expects loading to ignore the chunk tags at offsets 0, 8 and 12.
    const Case cases[] = {
        {"8-bit mono", mono8, 1, 1000},
        {"16-bit mono", mono16, 1, 1000},
        {"8-bit stereo", stereo8, 2, 1000},
        {"16-bit stereo", stereo16, 2, 4000},
        {"16-byte format with fact", factShort, 1, 1000},
        {"18-byte format with fact", long18WithFact, 2, 4000},
        {"other tags at 0, 8 and 12", otherTags, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pcm = CountingPcm(c.bytes);
        const std::string path = WriteWave("w.wav", c.layout, pcm);
        SoundSlot slot;
        ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
        EXPECT_EQ(slot.copyCount, 1);
        EXPECT_EQ(slot.currentCopy, 0);
        EXPECT_EQ(slot.device, &device);
        ASSERT_NE(slot.copies[0], nullptr);
        EXPECT_EQ(slot.copies[0]->Flags(), 0x100C2u);
        host::WaveFormat f;
        ASSERT_TRUE(slot.copies[0]->GetFormat(f));
        EXPECT_EQ(f.formatTag, 1);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bitsPerSample, c.layout.bits);
        EXPECT_EQ(f.samplesPerSec, c.layout.rate);
        EXPECT_EQ(f.blockAlign, c.channels * c.layout.bits / 8);
        EXPECT_EQ(f.avgBytesPerSec, c.layout.rate * f.blockAlign);
        // The buffer must hold exactly the data chunk's bytes, unconverted.
        EXPECT_EQ(BufferBytes(*slot.copies[0]), pcm);
        slot.Release();
    }
}

TEST_F(SoundTest, RefusesFilesThatDoNotHoldTheirDataWhereExpected) {
    const std::string pcm = CountingPcm(1000);
    WaveLayout plain;
    WaveLayout long18NoFact;
    long18NoFact.formatLength = 18;  // the 14 bytes skipped swallow the data header
    WaveLayout otherChunk;
    otherChunk.extraChunk = std::string("LIST") + std::string("\x04\0\0\0abcd", 8);
    WaveLayout beyondEnd;
    beyondEnd.dataLength = 1001;  // one byte more than the file holds
    WaveLayout hugeFact;
    hugeFact.factLength = 4;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeFactBytes = testing_support::WaveBytes(hugeFact, pcm);
    // In this layout the fact chunk's length field occupies bytes 40..43 (12 RIFF + 8 fmt header +
    // 16 fmt + 4 fact tag). Little-endian, these four bytes make it 0x7FFFFFFF.
    hugeFactBytes[40] = '\xFF';  // the fact length's high byte: far beyond the file
    hugeFactBytes[41] = '\xFF';
    hugeFactBytes[42] = '\xFF';
    hugeFactBytes[43] = '\x7F';
    const Case cases[] = {
        {"shorter than the header", testing_support::WaveBytes(plain, pcm).substr(0, 35)},
        {"header only", testing_support::WaveBytes(plain, pcm).substr(0, 36)},
        {"18-byte format without fact", testing_support::WaveBytes(long18NoFact, pcm)},
        {"another chunk before the data", testing_support::WaveBytes(otherChunk, pcm)},
        {"data longer than the file", testing_support::WaveBytes(beyondEnd, pcm)},
        {"fact longer than the file", hugeFactBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same file, so each load sees only that case's bytes.
        const std::string path = glintmaze_test::TempDir() + "bad.wav";
        glintmaze_test::WriteFile(path, c.bytes);
        SoundSlot slot;
        EXPECT_EQ(slot.Load(&device, path.c_str(), 2), 0);
        EXPECT_EQ(slot.copyCount, 0);
        EXPECT_EQ(slot.loadName, nullptr);
        EXPECT_EQ(slot.copies[0], nullptr);
        // Parse failures still record the device. A refused buffer clears it, as the next test
        // checks.
        EXPECT_EQ(slot.device, &device);  // the buffer was never asked for
        EXPECT_EQ(slot.Play(0, 100, 0), -1);
    }
    SoundSlot missing;
    EXPECT_EQ(missing.Load(&device, (glintmaze_test::TempDir() + "none.wav").c_str(), 1), 0);
    EXPECT_EQ(missing.copyCount, 0);
}

// Once the device refuses the buffer (12-bit samples, or an empty data chunk), the slot keeps no
// device and Play answers -1. A later successful load restores the device pointer and plays copy
// 0.
TEST_F(SoundTest, RefusedBufferLeavesTheSlotWithoutADevice) {
    WaveLayout odd;
    odd.bits = 12;  // no buffer plays it
    const std::string path = WriteWave("odd.wav", odd, CountingPcm(600));
    SoundSlot slot;
    EXPECT_EQ(slot.Load(&device, path.c_str(), 1), 0);
    EXPECT_EQ(slot.device, nullptr);
    EXPECT_EQ(slot.Play(0, 100, 0), -1);
    // An empty data chunk makes no buffer either.
    const std::string empty = WriteWave("empty.wav", WaveLayout{}, "");
    EXPECT_EQ(slot.Load(&device, empty.c_str(), 1), 0);
    EXPECT_EQ(slot.device, nullptr);
    // A later good load makes it playable again.
    const std::string good = LongSound("good.wav", 50);
    EXPECT_EQ(slot.Load(&device, good.c_str(), 1), 1);
    EXPECT_EQ(slot.device, &device);
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    slot.Release();
}

// The copy count is clamped to 1..4: 0 and -5 give 1, and 9 gives 4. Unused entries stay null, and
// every duplicate reads the same bytes as copy 0.
TEST_F(SoundTest, CopyCountIsClampedAndDuplicatesShareTheSamples) {
    const std::string pcm = CountingPcm(2000);
    const std::string path = WriteWave("c.wav", WaveLayout{}, pcm);
    const struct {
        int asked;
        int made;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {4, 4}, {9, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        SoundSlot slot;
        ASSERT_EQ(slot.Load(&device, path.c_str(), c.asked), 1);
        EXPECT_EQ(slot.copyCount, c.made);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(slot.copies[i] != nullptr, i < c.made) << i;
        for (int i = 1; i < c.made; ++i) EXPECT_EQ(BufferBytes(*slot.copies[i]), pcm) << i;
        slot.Release();
    }
}

// With one copy, a play while it is busy answers -1 and does not restart it. After the sound ends
// by itself, its position is 0 and it plays again.
TEST_F(SoundTest, SingleCopyIsNotRestartedWhilePlayingAndPlaysAgainAfterwards) {
    const std::string path = LongSound("one.wav", 150);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    EXPECT_TRUE(slot.IsPlaying(0));
    EXPECT_EQ(slot.Play(0, 100, 0), -1);
    // It ends by itself, rewound.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !slot.IsPlaying(0); }, 10000));
    EXPECT_EQ(PlayPosition(slot, 0), 0u);
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    EXPECT_TRUE(slot.IsPlaying(0));
}

// Each play moves to the next copy and returns its index, 0 to 3. When all four are busy, the
// fifth wraps to copy 0 and restarts it, so its position drops below 22050 bytes and currentCopy
// is back at 0.
TEST_F(SoundTest, FourCopiesPlayInTurnAndTheFifthPlayRestartsTheOldest) {
    const std::string path = LongSound("four.wav", 2000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 4), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slot.Play(0, 100, 0), i);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(slot.IsPlaying(i)) << i;
    // Copy 0 has come a long way when the fifth play cuts it off.
    const std::uint32_t far = 22050;  // half a second of 16-bit mono
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return PlayPosition(slot, 0) >= far; }, 10000));
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    EXPECT_LT(PlayPosition(slot, 0), far);
    EXPECT_TRUE(slot.IsPlaying(0));
    EXPECT_EQ(slot.currentCopy, 0);
}

// A current copy that has finished is reused rather than passed over; only once it is busy does
// the next play move to copy 1.
TEST_F(SoundTest, IdleCurrentCopyIsPlayedAgainWithoutMovingOn) {
    const std::string path = LongSound("idle.wav", 100);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 3), 1);
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return !slot.IsPlaying(0); }, 10000));
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    EXPECT_EQ(slot.Play(0, 100, 0), 1);  // copy 0 busy now: on to the next
}

// The level is (volume − 100) × 100 in hundredths of a decibel: 50 gives -5000, 1 gives -9900 and
// 75 gives -2500. The pan value is passed through unchanged.
TEST_F(SoundTest, PlaySetsTheLevelInHundredthsOfADecibelAndThePan) {
    const std::string path = LongSound("vp.wav", 50);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    const struct {
        int pan, volume, level;
    } cases[] = {{0, 100, 0}, {0, 0, -10000}, {0, 50, -5000}, {-10000, 100, 0}, {10000, 1, -9900}, {2500, 75, -2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        // Stopping first keeps the single copy free, so every Play answers 0.
        slot.Stop();
        ASSERT_EQ(slot.Play(c.pan, c.volume, 0), 0);
        std::int32_t level = 1, pan = 1;
        ASSERT_TRUE(slot.copies[0]->GetVolume(&level));
        ASSERT_TRUE(slot.copies[0]->GetPan(&pan));
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(pan, c.pan);
    }
}

TEST_F(SoundTest, BufferWithoutControlsPlaysEveryTimeAtFullLevelCentred) {
    // With controls refused, buffers get different flags and GetVolume fails. Play still succeeds
    // and ignores the pan and volume it is given, and both copies play in turn.
    host::RefuseBufferControls() = true;
    const std::string path = LongSound("plain.wav", 1000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 2), 1);
    EXPECT_EQ(slot.copies[0]->Flags(), 0x10002u);
    EXPECT_EQ(slot.Play(-10000, 10, 0), 0);
    EXPECT_EQ(slot.Play(10000, 0, 0), 1);
    EXPECT_TRUE(slot.IsPlaying(0));
    EXPECT_TRUE(slot.IsPlaying(1));
    std::int32_t level = 0;
    EXPECT_FALSE(slot.copies[0]->GetVolume(&level));
}

// SetVolume uses the same mapping as Play on all copies: 250 clamps to level 0, and -7 to -10000.
TEST_F(SoundTest, SetVolumeAppliesThePlayMappingToEveryCopy) {
    const std::string path = LongSound("sv.wav", 50);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 3), 1);
    const struct {
        int volume, level;
    } cases[] = {{50, -5000}, {100, 0}, {0, -10000}, {250, 0}, {-7, -10000}};
    for (const auto& c : cases) {
        slot.SetVolume(c.volume);
        for (int i = 0; i < 3; ++i) {
            std::int32_t level = 1;
            ASSERT_TRUE(slot.copies[i]->GetVolume(&level));
            EXPECT_EQ(level, c.level) << c.volume << " copy " << i;
        }
    }
}

// Waiting for copy 1 to advance makes the rewind observable. Stop answers 1 for a loaded slot and
// 0 for an empty one.
TEST_F(SoundTest, StopStopsAndRewindsEveryCopy) {
    const std::string path = LongSound("stop.wav", 2000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 2), 1);
    slot.Play(0, 100, 0);
    slot.Play(0, 100, 0);
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return PlayPosition(slot, 1) > 0; }, 10000));
    EXPECT_EQ(slot.Stop(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(slot.IsPlaying(i)) << i;
        EXPECT_EQ(PlayPosition(slot, i), 0u) << i;
    }
    EXPECT_EQ(SoundSlot().Stop(), 0);  // an empty slot has nothing to stop
}

TEST_F(SoundTest, IsPlayingAnswersFalseForCopiesThatDoNotExist) {
    const std::string path = LongSound("range.wav", 1000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 2), 1);
    slot.Play(0, 100, 0);
    slot.Play(0, 100, 0);
    // Any index outside 0..copyCount−1 answers false, including negative and large ones, even
    // while the real copies play.
    for (int copy : {-1, 2, 3, 4, 255}) EXPECT_FALSE(slot.IsPlaying(copy)) << copy;
    EXPECT_TRUE(slot.IsPlaying(1));
}

// Loading over a busy slot must leave no copy playing and restart the rotation at copy 0.
TEST_F(SoundTest, ReloadingAPlayingSlotStopsTheOldSoundFirst) {
    const std::string path = LongSound("old.wav", 2000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    ASSERT_EQ(slot.Play(0, 100, 0), 0);
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    EXPECT_FALSE(slot.IsPlaying(0));
    EXPECT_EQ(slot.currentCopy, 0);
}

TEST_F(SoundTest, LostBufferIsRestoredBeforeItPlays) {
    const std::string path = LongSound("lost.wav", 1000);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    // The lost bit is set while the buffer keeps its samples. A raw Play on it fails, but the
    // slot's Play restores it first, after which the status is exactly kStatusPlaying with the
    // lost bit clear.
    slot.copies[0]->MarkLost();
    std::uint32_t status = 0;
    ASSERT_TRUE(slot.copies[0]->GetStatus(&status));
    EXPECT_EQ(status & host::kStatusBufferLost, host::kStatusBufferLost);
    EXPECT_FALSE(slot.copies[0]->Play(0, 0, 0));  // a lost buffer does not play by itself
    EXPECT_EQ(slot.Play(0, 100, 0), 0);
    ASSERT_TRUE(slot.copies[0]->GetStatus(&status));
    EXPECT_EQ(status, host::kStatusPlaying);
}

// Locking 200 bytes at offset 900 of a 1000-byte buffer wraps: 100 bytes at the end, then 100 from
// the start. Writes through the lock stay invisible to a duplicate until Unlock, after which bytes
// 0..99 are 'y', 900..999 are 'x' and the middle is unchanged.
TEST_F(SoundTest, LockedRangeWrapsAndPlayingBufferKeepsItsSamplesUntilUnlock) {
    const std::string pcm = CountingPcm(1000);
    const std::string path = WriteWave("lock.wav", WaveLayout{}, pcm);
    SoundSlot& slot = slots[0];
    ASSERT_EQ(slot.Load(&device, path.c_str(), 1), 1);
    host::SoundBuffer& b = *slot.copies[0];
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_TRUE(b.Lock(900, 200, &first, &n1, &second, &n2, 0));
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(std::memcmp(first, pcm.data() + 900, 100), 0);
    EXPECT_EQ(std::memcmp(second, pcm.data(), 100), 0);
    std::memset(first, 'x', n1);
    std::memset(second, 'y', n2);
    // A duplicate reads the shared samples: nothing is stored before the unlock.
    std::unique_ptr<host::SoundBuffer> twin = device.directSound->DuplicateSoundBuffer(b);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(BufferBytes(*twin), pcm);
    ASSERT_TRUE(b.Unlock(first, n1, second, n2));
    const std::string now = BufferBytes(b);
    EXPECT_EQ(now.substr(0, 100), std::string(100, 'y'));
    EXPECT_EQ(now.substr(900), std::string(100, 'x'));
    EXPECT_EQ(now.substr(100, 800), pcm.substr(100, 800));
    // Ranges the buffer does not have are refused.
    EXPECT_FALSE(b.Lock(0, 1001, &first, &n1, &second, &n2, 0));
    EXPECT_FALSE(b.Lock(1000, 1, &first, &n1, &second, &n2, 0));
}

// No fixture here: the runtime is set up through InitRuntime with a 320 × 240 screen at 60 frames
// and the dummy driver, and its console output is captured and discarded. ShutdownRuntime must
// release a slot while it is playing and null both pointers. The second ShutdownRuntime call runs
// with both pointers already null.
TEST(SoundStartUp, StartUpOpensTheDeviceForTheMainWindowAndShutdownReleasesIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    runtime.screenWidth = 320;
    runtime.screenHeight = 240;
    runtime.frameRate = 60;
    ::testing::internal::CaptureStdout();
    InitRuntime("", 1, "Glintmaze");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(runtime.soundDevice, nullptr);
    ASSERT_NE(runtime.soundDevice->directSound, nullptr);
    EXPECT_EQ(runtime.soundDevice->directSound->CooperativeWindow(), runtime.mainWindow);
    ASSERT_NE(runtime.soundSlots, nullptr);
    // Every slot starts out empty after start-up.
    for (int i = 0; i < kSoundSlotCount; ++i) ASSERT_EQ(runtime.soundSlots[i].copyCount, 0) << i;
    const std::string path = LongSound("s.wav", 2000);
    ASSERT_EQ(runtime.soundSlots[255].Load(runtime.soundDevice, path.c_str(), 2), 1);
    runtime.soundSlots[255].Play(0, 100, 0);
    ShutdownRuntime();
    EXPECT_EQ(runtime.soundSlots, nullptr);
    EXPECT_EQ(runtime.soundDevice, nullptr);
    ShutdownRuntime();
}

}  // namespace
}  // namespace corvane

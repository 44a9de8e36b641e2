// The language's sound commands over the runtime's device and slot table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/runtime_state.h"
#include "platform/desktop/sound_commands.h"
#include "platform/desktop/sound_device.h"
#include "tests/platform/desktop/sound_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::ConstantPcm16;
using testing_support::WaveLayout;
using testing_support::WriteWave;

// Quiet NaN is fed in as slot, channel, pan and volume to check that each command turns it into a
// fixed value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the runtime sound state the commands read: the dummy SDL driver, cleared fault settings,
// a window, an opened device and a table of kSoundSlotCount slots. longSound is 22050 × 2 frames
// of 16-bit mono, two seconds at 22050 Hz, so it is still playing while each test checks it.
class SoundCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Overwrite flag 0 keeps any driver already chosen in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Faults injected by an earlier test would otherwise make Open or Load fail here.
        host::Faults() = host::HostFaults{};
        window = testing_support::MakeSoundTestWindow();
        runtime.soundDevice = new SoundDevice;
        ASSERT_EQ(runtime.soundDevice->Open(window), 1);
        runtime.soundSlots = new SoundSlot[kSoundSlotCount];
        runtime.generalContainer = nullptr;
        longSound = WriteWave("long.wav", WaveLayout{}, ConstantPcm16(22050 * 2, 1, 1000));
    }
    void TearDown() override {
        // Every slot's buffers are released while the device that made them is still open; only
        // then is the device closed.
        for (int i = kSoundSlotCount - 1; i >= 0; --i) runtime.soundSlots[i].Release();
        delete[] runtime.soundSlots;
        runtime.soundSlots = nullptr;
        runtime.soundDevice->Close();
        delete runtime.soundDevice;
        runtime.soundDevice = nullptr;
        host::DestroyWindow(window);
    }
    SoundSlot& Slot(int i) { return runtime.soundSlots[i]; }

    host::WindowHandle window = host::kNoWindow;
    std::string longSound;
};

// The slot argument is truncated toward zero and clamped into 0..127: 2.7 gives 2, 127.9 gives
// 127, -3 gives 0, NaN gives 0, 1e300 gives 127. The final loop checks that slots 128 and above
// are never reached through the commands.
TEST_F(SoundCommandsTest, SlotNumbersAreTruncatedAndClampedToTheCommandRange) {
    const struct {
        double slot;
        int used;
    } cases[] = {{200, 127}, {-3, 0}, {2.7, 2}, {127.9, 127}, {kNaN, 0}, {1e300, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        LoadSoundSlot(RuntimeString(longSound.c_str()), c.slot, 1);
        EXPECT_EQ(Slot(c.used).copyCount, 1);
        // The channel returned is slot × 256 plus the copy index, so a first play on slot 2
        // answers 512.
        EXPECT_EQ(PlaySoundSlot(c.slot, 0, 1), 256.0 * c.used);
        EXPECT_EQ(IsSoundChannelPlaying(256.0 * c.used), 1.0);
        // Three cases map to slot 127. Releasing here keeps each copyCount check at 1 and leaves
        // the copy idle for the next play.
        Slot(c.used).Release();
    }
    for (int i = 128; i < kSoundSlotCount; ++i) EXPECT_EQ(Slot(i).copyCount, 0) << i;
}

// Slot 2 holds three copies. The first play (2.7 → 2) takes copy 0, giving 512, and the second
// takes copy 1, giving 513. 513.9 truncates to channel 513. 516 and 767 name copies 4 and 255,
// which do not exist, and 128 × 256 lies beyond the command slots, so they answer 0 along with
// negative, NaN and huge channels.
TEST_F(SoundCommandsTest, ChannelsNameSlotAndCopy) {
    LoadSoundSlot(RuntimeString(longSound.c_str()), 2, 3);
    EXPECT_EQ(PlaySoundSlot(2.7, 0, 1), 512.0);
    EXPECT_EQ(PlaySoundSlot(2, 0, 1), 513.0);
    const struct {
        double channel;
        double playing;
    } cases[] = {
        {512, 1.0},     {513, 1.0},      {513.9, 1.0},      {514, 0.0},  // copy 2 has not played
        {516, 0.0},     {512 + 255, 0.0}, {-1, 0.0},         {-0.5, 0.0}, {kNaN, 0.0},
        {128 * 256, 0.0}, {1e12, 0.0},    {-1e12, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSoundChannelPlaying(c.channel), c.playing) << c.channel;
}

// Pan is scaled by 10000 and clamped to ±10000 (0.33333 gives 3333). Volume is clamped to 0..1 and
// mapped to a level in hundredths of a decibel: 0.5 gives -5000, 0.999 gives -100 and 2 gives 0. A
// NaN pan becomes 0, and a NaN volume becomes -10000.
TEST_F(SoundCommandsTest, PanAndVolumeAreClampedAndScaled) {
    LoadSoundSlot(RuntimeString(longSound.c_str()), 5, 1);
    const struct {
        double pan, volume;
        int sentPan, sentLevel;
    } cases[] = {
        {0, 1, 0, 0},           {0, 0.5, 0, -5000},    {0, 2, 0, 0},           {0, -1, 0, -10000},
        {5, 1, 10000, 0},       {-5, 1, -10000, 0},    {-0.5, 1, -5000, 0},    {0.33333, 0.999, 3333, -100},
        {kNaN, 1, 0, 0},        {0, kNaN, 0, -10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pan << " " << c.volume);
        // The slot has a single copy; if it were still busy from the previous case, the play would
        // answer -1.
        Slot(5).Stop();
        ASSERT_EQ(PlaySoundSlot(5, c.pan, c.volume), 5 * 256.0);
        // Both start at 1 so that a getter that returned true without writing would still fail the
        // expectations.
        std::int32_t level = 1, pan = 1;
        ASSERT_TRUE(Slot(5).copies[0]->GetVolume(&level));
        ASSERT_TRUE(Slot(5).copies[0]->GetPan(&pan));
        EXPECT_EQ(pan, c.sentPan);
        EXPECT_EQ(level, c.sentLevel);
    }
}

TEST_F(SoundCommandsTest, OneCopySlotPlayedTwiceAnswersMinusOneTheSecondTime) {
    // A requested copy count of 0 still yields one copy, and a busy single copy is never
    // restarted.
    LoadSoundSlot(RuntimeString(longSound.c_str()), 9, 0);  // copies 0: one copy
    EXPECT_EQ(Slot(9).copyCount, 1);
    EXPECT_EQ(PlaySoundSlot(9, 0, 1), 9 * 256.0);
    EXPECT_EQ(PlaySoundSlot(9, 0, 1), -1.0);
}

TEST_F(SoundCommandsTest, MissingFileLeavesTheSlotEmptyAndTheNameUntouched) {
    LoadSoundSlot(RuntimeString(longSound.c_str()), 4, 2);
    ASSERT_EQ(Slot(4).copyCount, 2);
    // The backslash and slash are left as given: the test checks that a failed load writes nothing
    // back into the caller's string.
    RuntimeString name("no/such\\file.wav");
    LoadSoundSlot(name, 4, 2);
    EXPECT_STREQ(name.CStr(), "no/such\\file.wav");
    // A failed load also drops the two copies the earlier good load made.
    EXPECT_EQ(Slot(4).copyCount, 0);
    EXPECT_EQ(PlaySoundSlot(4, 0, 1), -1.0);
    EXPECT_EQ(PlaySoundSlot(6, 0, 1), -1.0);  // never loaded
}

TEST_F(SoundCommandsTest, StopAllSoundsRewindsSoTheNextPlayStartsAtTheBeginning) {
    LoadSoundSlot(RuntimeString(longSound.c_str()), 1, 1);
    LoadSoundSlot(RuntimeString(longSound.c_str()), 127, 1);
    // 201 clamps to 127, so slot 127 is reloaded; it must stay playable afterwards. Slot 3 is
    // loaded but never played.
    LoadSoundSlot(RuntimeString(longSound.c_str()), 200.0 + 1, 1);  // 127 again
    LoadSoundSlot(RuntimeString(longSound.c_str()), 3, 1);
    PlaySoundSlot(1, 0, 1);
    PlaySoundSlot(127, 0, 1);
    auto position = [&](int slot) {
        std::uint32_t play = 0;
        Slot(slot).copies[0]->GetCurrentPosition(&play, nullptr);
        return play;
    };
    // Waiting until both positions have moved makes the later check for position 0 show an actual
    // rewind.
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return position(1) > 0 && position(127) > 0; }, 10000));
    StopAllSounds();
    for (int slot : {1, 127}) {
        EXPECT_EQ(IsSoundChannelPlaying(slot * 256.0), 0.0) << slot;
        EXPECT_EQ(position(slot), 0u) << slot;
    }
}

TEST_F(SoundCommandsTest, CommandsBeforeStartUpDoNothing) {
    // A null slot table stands for the state before start-up. Each command must return its failure
    // value (-1, 0.0) without touching anything. The table is put back so TearDown can release it.
    SoundSlot* table = runtime.soundSlots;
    runtime.soundSlots = nullptr;
    LoadSoundSlot(RuntimeString(longSound.c_str()), 1, 1);
    EXPECT_EQ(PlaySoundSlot(1, 0, 1), -1.0);
    EXPECT_EQ(IsSoundChannelPlaying(256), 0.0);
    StopAllSounds();
    runtime.soundSlots = table;
}

}  // namespace
}  // namespace corvane

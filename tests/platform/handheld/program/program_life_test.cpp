// The handheld runtime on the console simulator: the frame pacing, the frame end
// and the program end with the menu start, the channel and INI contracts, and the
// input and music commands.
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/frame_end.h"
#include "core/runtime_array.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/directories.h"
#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/program_launch.h"
#include "files/text_file_io.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/program/program_folder.h"
#include "platform/handheld/sound/sound_device.h"
#include "platform/handheld/upper_memory.h"
#include "platform/input_commands.h"
#include "platform/program_life.h"
#include "program/frame_end.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

namespace Bits = GpioButtonBits;
using glintmaze_test::ReadFile;
using glintmaze_test::WriteFile;

// A fresh simulated console and runtime state per test, in a folder of its own.
class HandheldProgramTest : public testing::Test {
protected:
    // The per-test folder, shared with death-test children through the environment. saved holds
    // the working directory to return to.
    std::string dir;
    char saved[4096] = {};

    void SetUp() override {
        // A death-test child runs the test again in a process of its own: it works
        // in the folder of the test that started it.
        const char* parent = std::getenv("HANDHELD_PROGRAM_TEST_DIR");
        dir = parent != nullptr ? parent : glintmaze_test::MakeFreshTempDir();
        setenv("HANDHELD_PROGRAM_TEST_DIR", dir.c_str(), 1);
        setenv("CORVANE_CONSOLE_SD", dir.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        CloseUpperMemory();
        console::Reset();
        console::Config().window = false;
        console::Config().scriptedClock = true;
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // These values describe a 320×240 program at 60 frames a second with escape ending
        // enabled. Individual tests change them as needed.
        runtime.debugRun = 0;
        runtime.escapeEndsProgram = 1;
        runtime.screenWidth = 320;
        runtime.screenHeight = 240;
        runtime.frameRate = 60;
    }
    void TearDown() override {
        // Deletes the input object that Input() may have made, and closes every channel while
        // still inside the test folder.
        delete runtime.input;
        runtime.input = nullptr;
        CloseAllFileChannels();
        ASSERT_EQ(chdir(saved), 0);
        unsetenv("HANDHELD_PROGRAM_TEST_DIR");
        console::Reset();
    }
    // Swallows whatever f prints, such as the hardware set-up messages.
    static void Quietly(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        testing::internal::GetCapturedStdout();
    }
    // Makes and opens the runtime's input object on first use only; later calls return the same
    // object.
    InputSystem& Input() {
        if (!runtime.input) {
            runtime.input = new InputSystem;
            testing::internal::CaptureStdout();
            runtime.input->Open();
            testing::internal::GetCapturedStdout();
        }
        return *runtime.input;
    }
};

// Runs `statement` in a child whose standard output goes to its standard error,
// so the end record can be matched.
#define EXPECT_PROGRAM_END(statement, pattern)                 \
    EXPECT_EXIT(                                               \
        {                                                      \
            dup2(2, 1);                                        \
            runtime.debugRun = 1;                              \
            statement;                                         \
        },                                                     \
        testing::ExitedWithCode(0), pattern)

TEST_F(HandheldProgramTest, PacingHoldsTheFramePeriodAndALateFrameDoesNotHurryTheNext) {
    OpenGLHalcyon r;
    std::uint8_t created = 0;
    Quietly([&] { created = r.CreateDisplay(320, 240, 0, 60, 0); });
    ASSERT_EQ(created, 1);
    // A rate of 60 gives a period of 1000/60 ms. The first present waits at least 1 ms and moves
    // nextFrameTime on by exactly one period.
    EXPECT_DOUBLE_EQ(r.framePeriod, 1000.0 / 60);
    const double start = r.nextFrameTime;
    double waited = r.PresentAndPace();
    EXPECT_GE(waited, 1.0);
    EXPECT_DOUBLE_EQ(r.nextFrameTime, start + 1000.0 / 60);
    EXPECT_GT(FrameClockNow(), start);
    // Five periods late: the next frame time moves on by whole periods past the clock.
    console::AdvanceClock(5 * 16667 + 3000);
    // The clock has just moved 86335 µs, about 5.18 periods, past the frame time. So the next
    // frame time skips ahead by a whole number of periods, at least six, and lands within one
    // period after the clock.
    const double before = r.nextFrameTime;
    waited = r.PresentAndPace();
    const double now = FrameClockNow();
    EXPECT_GE(waited, 1.0);
    EXPECT_GT(r.nextFrameTime, now - 0.01);
    EXPECT_LE(r.nextFrameTime, now + 1000.0 / 60 + 0.01);
    const double periods = (r.nextFrameTime - before) / (1000.0 / 60);
    // The clock counts from 1970: its milliseconds carry only a few fraction bits.
    EXPECT_NEAR(periods, std::round(periods), 1e-3);
    EXPECT_GE(std::round(periods), 6.0);
    Quietly([] { RestoreConsoleHardware(); });

    OpenGLHalcyon slow;
    // A rate of 0 gives a period of 2 ms.
    Quietly([&] { slow.CreateDisplay(320, 240, 0, 0, 0); });
    EXPECT_DOUBLE_EQ(slow.framePeriod, 2.0);
    Quietly([] { RestoreConsoleHardware(); });
}

TEST_F(HandheldProgramTest, TheDisplayedPageFlipsAtEveryPresent) {
    OpenGLHalcyon r;
    Quietly([&] { r.CreateDisplay(320, 240, 0, 60, 0); });
    const std::uint64_t shown = console::FramesShown();
    // Each present counts as one flipped page.
    r.PresentAndPace();
    r.PresentAndPace();
    EXPECT_EQ(console::FramesShown(), shown + 2);
    Quietly([] { RestoreConsoleHardware(); });
}

TEST_F(HandheldProgramTest, BothVolumeButtonsEndTheProgramAtAFrameEndWhileEscapeIsOn) {
    Input();
    console::SetButtons(Bits::VolumeUp | Bits::VolumeDown);
    // With escape ending off, EndFrame returns even while both volume buttons are held.
    runtime.escapeEndsProgram = 0;
    EndFrame();  // no renderer: nothing to present, and no end either
    runtime.escapeEndsProgram = 1;
    runtime.currentLine = 12;
    // In the child, the end record ends with the current line, 12.
    EXPECT_PROGRAM_END(EndFrame(), "-End On Line\n0\n11\n12\n");
}

// The handheld start-up: every object made, the pointer flag from the project
// setting, and the program end registered at exit. A second start-up in the same
// process keeps the one 3D engine and binds it to the new renderer.
TEST_F(HandheldProgramTest, StartUpMakesEveryObjectAndTheExitPassesThroughTheEnd) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            runtime.exclusiveMouse = 1;
            InitRuntime("", 1, "Glintmaze");
            std::printf("pointer %d title %s objects %d\n", runtime.input->pointerVisible, runtime.title.CStr(),
                        runtime.soundDevice && runtime.soundSlots && runtime.network && runtime.movieContainer &&
                            runtime.generalContainer);
            Halcyon3D* engine = runtime.engine3D;
            ShutdownRuntime();
            std::printf("released %d\n", !runtime.renderer && !runtime.input && !runtime.soundDevice &&
                                              !runtime.soundSlots && !runtime.network && !runtime.movieContainer);
            InitRuntime("", 1, "Glintmaze");
            std::printf("engine kept %d bound %d\n", runtime.engine3D == engine,
                        runtime.engine3D->renderer == runtime.renderer);
            std::fflush(stdout);
            std::exit(0);  // the exit handler runs the program end
        },
        testing::ExitedWithCode(0),
        "Init OK\npointer 0 title Glintmaze objects 1\nshutdown\nreleased 1\n(.|\n)*Init OK\n"
        "engine kept 1 bound 1\nshutdown\n");
}

TEST_F(HandheldProgramTest, TheEndStartsTheMenuProgramInTheProgramsFolder) {
    const std::string record = dir + "menu.txt";
    // The record path is set before console::Reset, as the next test does with its own setting.
    setenv("CORVANE_CONSOLE_MENU_RECORD", record.c_str(), 1);
    console::Reset();
    // The record is a tab-separated line ending in CR LF. It names two program files and then the
    // folder holding the test's executable, found here from /proc/self/exe.
    EXPECT_PROGRAM_END(QuitProgram(), "shutdown\n(.|\n)*-End On Line\n0\n-1\n");
    unsetenv("CORVANE_CONSOLE_MENU_RECORD");
    // The test program's own folder, where the menu is looked for first.
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string folder = exe;
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(ReadFile(record), "gp2xmenu.pge\tgp2xmenu.gpe\t" + folder + "\r\n");
}

TEST_F(HandheldProgramTest, WhenNoMenuStartsEveryPlaceIsTriedAndTheProcessExits) {
    // When no menu program starts, the end tries a fixed system folder, whose chdir may answer 0
    // or 1, and finally prints exit.
    setenv("CORVANE_CONSOLE_MENU", "fail", 1);
    console::Reset();
    EXPECT_PROGRAM_END(EndProgram(),
                       "chdir\\(\"/usr/gp2x\"\\) = [01]\n(.|\n)*exit\n");
    unsetenv("CORVANE_CONSOLE_MENU");
}

TEST_F(HandheldProgramTest, AnEndSavesTheIniFileAndTheChannelsBeforeTheMenuStarts) {
    WriteFile(dir + "game.ini", "[a]\r\nk=1\r\n");
    // Neither the INI change nor the buffered line has been written before QuitProgram, so the
    // files the parent reads prove the end saved both. The INI file keeps CR LF line ends, and the
    // channel line gains CR LF.
    EXPECT_EXIT(
        {
            OpenIniFile("game.ini");
            PutIniValue("a", "k", "2");
            OpenChannel(0, "out.bin", 0);
            WriteChannelLine(0, "buffered");
            QuitProgram();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(dir + "game.ini"), "[a]\r\nk=2\r\n");
    EXPECT_EQ(ReadFile(dir + "out.bin"), "buffered\r\n");
}

TEST_F(HandheldProgramTest, ChannelNumbersAndFieldsFollowTheContract) {
    ASSERT_EQ(OpenChannel(1, "f.bin", 0), 1.0);
    WriteChannelLong(1, 70000);
    WriteChannelByte(1, -1);
    WriteChannelByte(1, 300);
    WriteChannelDouble(1, 1.0);
    WriteChannelBytes(1, "");
    // The expected bytes follow the little-endian order. 70000 is 70 11 01 00. The byte -1 is
    // written as 0, and 300 keeps only its low byte, 0x2C. 1.0 is the eight-byte IEEE double, the
    // empty string writes nothing, and the word saturates to FF FF, for 16 bytes in all. Closing
    // the channel issues a sync shell command.
    WriteChannelWord(1, 4294967296.0 + 5);  // saturates to all ones
    CloseChannel(1);
    const std::string bytes = ReadFile(dir + "f.bin");
    const std::string expected("\x70\x11\x01\x00" "\x00" "\x2C" "\x00\x00\x00\x00\x00\x00\xF0\x3F" "\xFF\xFF", 16);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(console::ShellCommands().back(), "sync");

    // The upper-case name finds f.bin.
    ASSERT_EQ(OpenChannel(2, "F.BIN", 1), 1.0);
    EXPECT_EQ(ReadChannelLong(2), 70000.0);
    EXPECT_EQ(ReadChannelByte(2), 0.0);
    EXPECT_EQ(ReadChannelByte(2), 44.0);
    EXPECT_EQ(ReadChannelDouble(2), 1.0);
    EXPECT_EQ(IsChannelAtEnd(2), 0.0);
    EXPECT_EQ(ReadChannelWord(2), 65535.0);
    EXPECT_EQ(IsChannelAtEnd(2), 1.0);

    // Channel 8 and -0.5 are both rejected with error 7. Reading a closed channel, past the end,
    // or more bytes than remain gives error 3.
    EXPECT_PROGRAM_END(OpenChannel(8, "x", 0), "-End On Line\n7\n");
    EXPECT_PROGRAM_END(OpenChannel(-0.5, "x", 0), "-End On Line\n7\n");
    EXPECT_PROGRAM_END(ReadChannelByte(3), "-End On Line\n3\n");       // closed
    EXPECT_PROGRAM_END(ReadChannelLong(2), "-End On Line\n3\n");       // past the end
    EXPECT_PROGRAM_END(ReadChannelBytes(2, 3e9), "-End On Line\n3\n");  // more than is left
    // A count below 1 reads nothing and never looks at the channel (the desktop's
    // 0.5 reads from it).
    EXPECT_STREQ(ReadChannelBytes(3, 0.5).CStr(), "");
    EXPECT_STREQ(ReadChannelBytes(99, 0.99).CStr(), "");
}

TEST_F(HandheldProgramTest, LinesAndBytesReadBack) {
    // Both CR LF and a bare LF end a line, and a last line without an end is still returned. A
    // byte read from mid-line leaves the rest of that line for the next ReadChannelLine.
    WriteFile(dir + "lines.txt", "first\r\nsecond\nno end");
    ASSERT_EQ(OpenChannel(0, "lines.txt", 1), 1.0);
    EXPECT_STREQ(ReadChannelLine(0).CStr(), "first");
    EXPECT_STREQ(ReadChannelBytes(0, 3).CStr(), "sec");
    EXPECT_STREQ(ReadChannelLine(0).CStr(), "ond");
    EXPECT_STREQ(ReadChannelLine(0).CStr(), "no end");
    EXPECT_EQ(IsChannelAtEnd(0), 1.0);
    EXPECT_PROGRAM_END(ReadChannelLine(0), "-End On Line\n3\n");
}

TEST_F(HandheldProgramTest, AFileOfTheSystemThatCannotBeWrittenStaysAsItWas) {
    // Read-only for every user, the superuser too (who may open it, but every
    // write to it fails).
    const std::string before = ReadFile("/proc/version");
    ASSERT_FALSE(before.empty());
    EXPECT_PROGRAM_END(
        {
            if (OpenChannel(0, "/proc/version", 0) == 0.0) RaiseRuntimeError(RuntimeError::FileAccess);
            WriteChannelLine(0, "changed");
            CloseChannel(0);  // the buffered line cannot be written: error 3
        },
        "-End On Line\n3\n");
    EXPECT_EQ(ReadFile("/proc/version"), before);

    // An INI file there is not saved, and nothing of it is lost or changed.
    testing::internal::CaptureStdout();
    OpenIniFile("/proc/version");
    PutIniValue("a", "k", "2");
    // Opening another INI file tries to save the changed one. The save fails, and at least one
    // write-back stays pending.
    OpenIniFile("other.ini");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile("/proc/version"), before);
    EXPECT_GE(PendingWriteBackCount(), 1u);
}

TEST_F(HandheldProgramTest, AFailedWriteIsReportedAndTheOldFileStays) {
    mkdir("ro", 0755);
    WriteFile(dir + "ro/save.dat", "old");
    WriteFile(dir + "ro/game.ini", "[a]\r\nk=1\r\n");
    // The files are read-only and the folder can only be read and entered.
    chmod((dir + "ro/save.dat").c_str(), 0444);
    chmod((dir + "ro/game.ini").c_str(), 0444);
    chmod((dir + "ro").c_str(), 0555);
    // Without the superuser's powers, as on the console, the folder refuses it.
    testing::internal::CaptureStdout();
    const int result = glintmaze_test::RunWithoutPrivileges([] {
        const double opened = OpenChannel(0, "ro/save.dat", 0);
        OpenIniFile("ro/game.ini");
        PutIniValue("a", "k", "2");
        OpenIniFile("other.ini");  // saving the changed file fails
        return opened == 0.0 && PendingWriteBackCount() == 1 ? 0 : 1;
    });
    const std::string out = testing::internal::GetCapturedStdout();
    // Permissions are restored right after the child, so the folder can be written to again.
    chmod((dir + "ro").c_str(), 0755);
    chmod((dir + "ro/game.ini").c_str(), 0644);
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find("ok, write mode - simply fopen now (0)\ncan't write to file: ro/save.dat\n"), std::string::npos)
        << out;
    EXPECT_EQ(ReadFile(dir + "ro/save.dat"), "old");
    EXPECT_EQ(ReadFile(dir + "ro/game.ini"), "[a]\r\nk=1\r\n");
}

TEST_F(HandheldProgramTest, RunProgramWithoutWaitingStartsInTheBackgroundAndSaysSoInTheText) {
    RuntimeString command("true");
    double status = -1;
    // Without waiting, " &" is appended to the caller's command string itself, and status reads 0.
    // When waiting, the text is unchanged, and the status is the raw shell value: exit 3 gives
    // 3·256 = 768.
    EXPECT_EQ(RunProgram(command, 0, 1, status), 1.0);
    EXPECT_STREQ(command.CStr(), "true &");
    EXPECT_EQ(console::ShellCommands().back(), "true &");
    EXPECT_EQ(status, 0.0);

    RuntimeString waited("exit 3");
    EXPECT_EQ(RunProgram(waited, 1, 1, status), 1.0);
    EXPECT_STREQ(waited.CStr(), "exit 3");
    EXPECT_EQ(console::ShellCommands().back(), "exit 3");
    EXPECT_EQ(status, 3.0 * 256);  // the status as the shell call gives it
}

TEST_F(HandheldProgramTest, KeyJoystickAndMouseCommands) {
    Input();
    struct Case { std::uint32_t word; double key; double down; };
    // The code truncated to an unsigned integer, then its low 8 bits.
    const Case cases[] = {{Bits::VolumeUp | Bits::VolumeDown, 1, 1}, {Bits::VolumeUp, 1, 0}, {Bits::Start, 28, 1},
                          {Bits::A, 300, 1}, {Bits::A, NAN, 0}, {Bits::Left, 203, 1}, {Bits::Start, 65564, 1},
                          {Bits::Start, 28.9, 1}, {Bits::A, 65564, 0}};
    for (const Case& c : cases) {
        console::SetButtons(c.word);
        EXPECT_EQ(IsKeyDown(c.key), c.down) << c.word << " " << c.key;
    }
    console::SetButtons(Bits::B | Bits::VolumeUp);
    // JoystickButton reads the word from this poll. B and VolumeUp set buttons 1 and 8, and 32
    // reads 0.
    Input().PollKeyboard();
    EXPECT_EQ(JoystickButton(0, 1), 1.0);
    EXPECT_EQ(JoystickButton(0, 8), 1.0);
    EXPECT_EQ(JoystickButton(0, 7), 0.0);
    EXPECT_EQ(JoystickButton(0, 32), 0.0);
    // The one joystick answers every number.
    for (const double j : {1.0, 255.0, -1.0, 7.5}) EXPECT_EQ(JoystickButton(j, 1), 1.0) << j;
    EXPECT_EQ(JoystickPovX(0), 0.0);
    // With no button held for that axis, RZ reads -1/32767.
    EXPECT_EQ(JoystickAxisRZ(0), -1.0 / 32767);
    EXPECT_STREQ(GetJoystickName(0).CStr(), "GP2X");
    EXPECT_EQ(GetJoystickCount(), 1.0);

    console::AdvanceClock(1'000'000);
    console::SetTouch(500, 2000, 2000);
    double x = 0, y = 0, left = 0, right = 0;
    ReadMouseState(x, y, left, right);
    // These are the same calibrated values as in the input tests: 166 and 117.
    EXPECT_EQ(x, (6203 * 2000 - 1501397) >> 16);
    EXPECT_EQ(y, (-4200 * 2000 + 16132680) >> 16);
    EXPECT_EQ(left, 1.0);
    EXPECT_EQ(right, 0.0);
}

TEST_F(HandheldProgramTest, WaitingEndsOnAnyButtonOrOnBothVolumeButtons) {
    Input();
    console::SetButtons(Bits::Y);
    const std::int64_t before = console::ClockMicros();
    // With a button already down, the call returns without sleeping.
    RefreshInputWhileWaiting();
    EXPECT_LT(console::ClockMicros() - before, 5000);  // no pass slept
    console::SetButtons(0);
    // With nothing down, it sleeps fifteen 5 ms passes, at least 75000 µs on the scripted clock.
    RefreshInputWhileWaiting();
    EXPECT_GE(console::ClockMicros() - before, 15 * 5000);  // fifteen passes of 5 ms
    console::SetButtons(Bits::VolumeUp | Bits::VolumeDown);
    EXPECT_PROGRAM_END(RefreshInputWhileWaiting(), "-End On Line\n0\n");
}

TEST_F(HandheldProgramTest, SoundCommandsClampSlotsAndVolumes) {
    runtime.soundDevice = new SoundDevice;
    runtime.soundSlots = new SoundSlot[kSoundSlotCount];
    ASSERT_EQ(runtime.soundDevice->opened, 1);
    std::string wav = "RIFF";
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i)); };
    const auto u16 = [&](std::uint16_t v) { wav += static_cast<char>(v); wav += static_cast<char>(v >> 8); };
    // Builds a one-second, mono, 16-bit WAV at 44100 Hz in memory: the RIFF size is 36 plus the
    // 88200 data bytes, all 0x10.
    u32(36 + 88200); wav += "WAVEfmt "; u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
    wav += "data"; u32(88200); wav += std::string(88200, '\x10');
    WriteFile(dir + "beep.wav", wav);
    // Slot 200 lands in slot 127, the one checked below.
    LoadSoundSlot("beep.wav", 200, 1);  // slot 127
    ASSERT_NE(runtime.soundSlots[127].chunk, nullptr);
    // The handle is the slot times 256 plus a smaller value, so it falls between 127·256 and
    // 128·256. A volume of 0.5 gives 64 of the mixer's 128.
    const double handle = PlaySoundSlot(200, 0, 0.5);
    ASSERT_GE(handle, 127 * 256.0);
    EXPECT_LT(handle, 128 * 256.0);
    EXPECT_EQ(Mix_VolumeChunk(runtime.soundSlots[127].chunk, -1), 64);
    EXPECT_EQ(IsSoundChannelPlaying(handle), 1.0);
    // Volumes above 1 are clamped to 128, and those below 0 to 0.
    PlaySoundSlot(127, 0, 2);
    EXPECT_EQ(Mix_VolumeChunk(runtime.soundSlots[127].chunk, -1), 128);
    PlaySoundSlot(127, 0, -1);
    EXPECT_EQ(Mix_VolumeChunk(runtime.soundSlots[127].chunk, -1), 0);
    EXPECT_EQ(PlaySoundSlot(5, 0, 1), -1.0);  // an empty slot
    EXPECT_EQ(PlaySoundSlot(-1, 0, 1), -1.0);
    LoadSoundSlot("beep.wav", -3, 1);          // no slot: nothing happens
    EXPECT_EQ(IsSoundChannelPlaying(-1), 0.0);
    StopAllSounds();
    EXPECT_EQ(IsSoundChannelPlaying(handle), 0.0);

    // 0.25 of 128 is 32. Setting the same value again makes no mixer call, so a volume changed
    // directly to 100 stays. After StopMusic, 0.25 is sent again.
    SetMusicVolume(0.25);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    Mix_VolumeMusic(100);
    SetMusicVolume(0.25);  // the same value sends nothing
    EXPECT_EQ(Mix_VolumeMusic(-1), 100);
    StopMusic();
    SetMusicVolume(0.25);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    testing::internal::CaptureStdout();
    PLAYMUSIC("nothing.ogg");  // not found by the lookup: nothing at all
    // A music file that is not found leaves RememberedMusicVolume at -1.
    EXPECT_EQ(RememberedMusicVolume(), -1.0);
    testing::internal::GetCapturedStdout();
    StopMusic();

    // Releases every slot before the array is deleted and the device is closed.
    for (int i = kSoundSlotCount - 1; i >= 0; --i) runtime.soundSlots[i].Release();
    delete[] runtime.soundSlots;
    runtime.soundSlots = nullptr;
    runtime.soundDevice->Close();
    delete runtime.soundDevice;
    runtime.soundDevice = nullptr;
}

TEST_F(HandheldProgramTest, TheFileListAnswersTheNumberOfNames) {
    mkdir("gfx", 0755);
    WriteFile(dir + "a.png", "");
    WriteFile(dir + "B.PNG", "");
    WriteFile(dir + "c.txt", "");
    RuntimeArray<RuntimeString> names;
    // The count of 5 includes the folder's three directory entries, gfx among them, listed first
    // whatever the pattern. Both a.png and B.PNG match "*.PNG", in either order, and c.txt does
    // not.
    EXPECT_EQ(ListFiles("*.PNG", names), 5.0);
    for (int i = 0; i < 3; ++i) {
        struct stat st {};
        ASSERT_EQ(stat(names.At(i).CStr(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << names.At(i).CStr();
    }
    const std::string p1 = names.At(3).CStr(), p2 = names.At(4).CStr();
    EXPECT_TRUE((p1 == "a.png" && p2 == "B.PNG") || (p1 == "B.PNG" && p2 == "a.png"));
    struct Case { const char* pattern; const char* name; bool match; };
    // Matching ignores case and is anchored at both ends. ? never matches a dot, * also matches an
    // empty name, and "*ab" against "aab" needs the star to give back characters.
    const Case cases[] = {{"*.PNG", "a.png", true}, {"*.png", "a.png.bak", false}, {"?.txt", "a.txt", true},
                          {"?.txt", "..txt", false}, {"a*b*c", "aXbYbZc", true}, {"*", "", true},
                          {"a", "", false}, {"*ab", "aab", true}};
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(HandheldProgramTest, ErrorLogLinesGoToStandardOutputANullOneAsNull) {
    testing::internal::CaptureStdout();
    AppendErrorLog("# read error");
    AppendErrorLog(nullptr);
    // Each line is written with a newline, and a null line is written as NULL.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# read error\nNULL\n");
}

TEST_F(HandheldProgramTest, TimersSleepOnTheConsolesClock) {
    const std::int64_t before = console::ClockMicros();
    // On the scripted clock, a 1500 ms sleep advances by at least 1.5 s and by less than 1 ms
    // more. The negative and NaN sleeps must simply return.
    SleepMilliseconds(1500);
    EXPECT_GE(console::ClockMicros() - before, 1'500'000);
    EXPECT_LT(console::ClockMicros() - before, 1'501'000);
    SleepMilliseconds(-5);
    SleepMilliseconds(NAN);
    // Resetting the timer base makes the busy wait's 3 ms the whole elapsed time.
    runtime.timerBase = FrameClockNow();
    BusyWaitMilliseconds(3);
    EXPECT_GE(ElapsedMilliseconds(), 3.0);
}

// The seed comes from the time of day: one millisecond gives one seed, and clocks
// that differ only above 32 bits of milliseconds still give different seeds.
TEST_F(HandheldProgramTest, TheSeedFollowsTheTimeOfDayInAllItsBits) {
    const auto seedAt = [](std::int64_t ms) {
        // The clock is set to the middle of the millisecond, so the seed's millisecond is
        // unambiguous.
        console::SetClockMicros(ms * 1000 + 500);
        return platform::StartUpSeed();
    };
    const std::int64_t now = 1'700'000'000'000;  // November 2023, in milliseconds
    EXPECT_EQ(seedAt(now), seedAt(now));
    EXPECT_NE(seedAt(now + 1), seedAt(now));
    EXPECT_NE(seedAt(now + (std::int64_t{1} << 32)), seedAt(now));
}

TEST(HandheldSameSeed, BothProgramsBuildTheSameLevelsFromOneSeed) {
    const auto levels = [](const char* program, const char* seed) {
        // Each level dump must exit with 0. Its whole output is compared, and it must contain a
        // twelfth level.
        int status = -1;
        const std::string out = glintmaze_test::RunCommand(std::string(program) + " " + seed, &status);
        EXPECT_EQ(status, 0) << program;
        return out;
    };
    const std::string desktop = levels(LEVEL_DUMP_DESKTOP, "12345");
    const std::string handheld = levels(LEVEL_DUMP_HANDHELD, "12345");
    ASSERT_NE(desktop.find("level 12\n"), std::string::npos) << desktop;
    EXPECT_EQ(handheld, desktop);
    // Another seed builds other levels: the comparison is not of constant output.
    EXPECT_NE(levels(LEVEL_DUMP_HANDHELD, "54321"), handheld);
}

}  // namespace
}  // namespace corvane

// The handheld file layer over stdio: case-insensitive lookup, the host file
// calls, container extraction onto the memory card, copies and folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "files/directories.h"
#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/lz_codec.h"
#include "files/resource_container.h"
#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/files/no_case_name.h"
#include "platform/host_file.h"
#include "platform/host_system.h"
#include "tests/support/file_reader_answers.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using glintmaze_test::ReadFile;
using glintmaze_test::WriteFile;

// Each test runs in a fresh folder of its own, with the memory card beside it.
class HandheldFilesTest : public testing::Test {
protected:
    std::string dir;
    std::string card;
    char saved[4096] = {};

    void SetUp() override {
        dir = glintmaze_test::MakeFreshTempDir();
        card = glintmaze_test::MakeFreshTempDirIn(dir);
        setenv("CORVANE_CONSOLE_SD", card.c_str(), 1);
        console::Reset();
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(saved), 0);
        unsetenv("CORVANE_CONSOLE_SD");
        console::Reset();
    }
    std::string Find(const std::string& name) {
        char out[kNoCasePathSize] = {};
        return GetNoCaseName4Input(name.c_str(), out, sizeof out) ? std::string(out) : std::string("<none>");
    }
};

TEST_F(HandheldFilesTest, CaseVariantsOfTheLastComponentAreFound) {
    mkdir("Data", 0755);
    WriteFile(dir + "Data/Level1.TXT", "one");
    WriteFile(dir + "level.dat", "two");
    mkdir("gfx", 0755);
    WriteFile(dir + "gfx/tile.png", "three");
    struct Case { const char* name; const char* found; };
    const Case cases[] = {
        {"Data/Level1.TXT", "Data/Level1.TXT"},   // exact
        {"Data/level1.txt", "Data/Level1.TXT"},   // leaf in another case
        {"data/level1.txt", "<none>"},            // the folder's case must match
        {"LEVEL.DAT", "level.dat"},               // no folder part: the current folder
        {"./gfx/Tile.png", "./gfx/tile.png"},     // folder part kept as given
        {"missing.bin", "<none>"},
        {"", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.found) << c.name;
}

TEST_F(HandheldFilesTest, NamesOf1024BytesOrMoreAreRefusedAndShortOutputBuffersToo) {
    const std::string longName(1024, 'a');
    char out[kNoCasePathSize];
    EXPECT_EQ(GetNoCaseName4Input(longName.c_str(), out, sizeof out), 0);
    const std::string longest(1023, 'b');
    WriteFile(dir + "x.txt", "x");
    EXPECT_EQ(GetNoCaseName4Input(longest.c_str(), out, sizeof out), 0);  // not found, no overrun
    char tiny[3];
    EXPECT_EQ(GetNoCaseName4Input("X.TXT", tiny, sizeof tiny), 0);
    char fits[6];
    EXPECT_EQ(GetNoCaseName4Input("X.TXT", fits, sizeof fits), 1);
    EXPECT_STREQ(fits, "x.txt");
}

TEST_F(HandheldFilesTest, HostFileCallsReadWriteSeekAndRefuseFolders) {
    const host::FileHandle w = host::CreateFileAlways("data.bin");
    ASSERT_NE(w, host::kNoFile);
    std::uint32_t n = 0;
    ASSERT_TRUE(host::WriteFile(w, "hello world", 11, &n));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(host::FileSize(w), 11);
    ASSERT_TRUE(host::CloseFile(w));
    EXPECT_FALSE(host::CloseFile(w));  // a closed handle is gone

    const host::FileHandle r = host::OpenFileForReading("DATA.BIN");
    ASSERT_NE(r, host::kNoFile);
    EXPECT_EQ(host::SeekFile(r, 6, host::FileOrigin::Begin), 6);
    char buf[16] = {};
    ASSERT_TRUE(host::ReadFile(r, buf, 16, &n));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(host::SeekFile(r, -1, host::FileOrigin::Begin), -1);
    EXPECT_TRUE(host::CloseFile(r));

    mkdir("folder", 0755);
    EXPECT_EQ(host::OpenFileForReading("folder"), host::kNoFile);
    EXPECT_TRUE(host::DeleteFile("data.bin"));
    EXPECT_FALSE(host::DeleteFile("data.bin"));
}

TEST_F(HandheldFilesTest, WritingReusesANameThatDiffersOnlyInCase) {
    WriteFile(dir + "Save.DAT", "old contents");
    const host::FileHandle w = host::CreateFileAlways("save.dat");
    ASSERT_NE(w, host::kNoFile);
    ASSERT_TRUE(host::WriteFile(w, "new", 3, nullptr));
    ASSERT_TRUE(host::CloseFile(w));
    EXPECT_EQ(ReadFile(dir + "Save.DAT"), "new");
    EXPECT_FALSE(glintmaze_test::FileExists(dir + "save.dat"));
}

TEST_F(HandheldFilesTest, NamedPipesAreNoFilesAndNothingWaitsForTheirWriter) {
    const std::string pipe = dir + "Level.ini";
    ASSERT_TRUE(glintmaze_test::MakeFifo(pipe));
    // Each reader under the exact name and under another case, with the answer it gives
    // for a file that does not open.
    struct Reader {
        const char* what;
        std::string (*read)(const char* name);
        const char* refused;
    };
    const Reader readers[] = {
        {"lookup",
         [](const char* n) {
             char out[kNoCasePathSize] = {};
             return std::to_string(GetNoCaseName4Input(n, out, sizeof out));
         },
         "0"},
        {"host open", [](const char* n) { return std::to_string(host::OpenFileForReading(n)); }, "0"},
        {"file test", [](const char* n) { return std::to_string(static_cast<int>(FileExists(n))); }, "0"},
        {"file size", [](const char* n) { return std::to_string(static_cast<int>(QueryFileSize(n))); }, "0"},
        {"channel", [](const char* n) { return std::to_string(static_cast<int>(OpenChannel(0, n, 1))); }, "0"},
        {"resource lookup",
         [](const char* n) {
             char out[kResourcePathSize] = {};
             return std::to_string(ResolveResourcePath(nullptr, n, out, sizeof out));
         },
         "0"},
        {"INI file", [](const char* n) { return glintmaze_test::IniSectionsAfterOpening(n); }, "0"},
        {"line file", [](const char* n) { return glintmaze_test::FirstLineAnswer(n); }, "3 NO_FILE"},
    };
    testing::internal::CaptureStdout();
    for (const Reader& r : readers) {
        for (const char* name : {"Level.ini", "LEVEL.INI"}) {
            SCOPED_TRACE(std::string(r.what) + " " + name);
            std::string answer;
            EXPECT_TRUE(glintmaze_test::EndsWithoutWaitingOnPipes([&] { answer = r.read(name); }, {pipe}));
            EXPECT_EQ(answer, r.refused);
        }
    }
    testing::internal::GetCapturedStdout();
    CloseChannel(0);
}

TEST_F(HandheldFilesTest, ASaveRemovesWhatKilledSavesLeftInItsFolder) {
    mkdir("saves", 0755);
    const std::string stale = dir + "saves/.~wb999999999-0.tmp";
    const std::string live = dir + "saves/.~wb1-0.tmp";  // the system's first process runs
    WriteFile(stale, "half");
    WriteFile(live, "half");
    testing::internal::CaptureStdout();
    OpenIniFile("saves/game.ini");
    PutIniValue("game", "level", "3");
    OpenIniFile("other.ini");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile(dir + "saves/game.ini"), "[game]\r\nlevel=3\r\n");
    EXPECT_FALSE(glintmaze_test::FileExists(stale));
    EXPECT_TRUE(glintmaze_test::FileExists(live));
    GlobalIniFile().Clear();
}

TEST_F(HandheldFilesTest, DevicesAreWrittenAsBefore) {
    testing::internal::CaptureStdout();
    std::FILE* f = OpenForWritingNoCase("/dev/null", "wb");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite("bytes", 1, 5, f), 5u);
    EXPECT_EQ(std::fclose(f), 0);
    // Opened for writing as the channels do, without deleting the device first.
    const host::FileHandle w = host::CreateFileAlways("/dev/null");
    ASSERT_NE(w, host::kNoFile);
    EXPECT_TRUE(host::WriteFile(w, "more", 4, nullptr));
    EXPECT_TRUE(host::CloseFile(w));
}

TEST_F(HandheldFilesTest, TheTemporaryFolderIsTheMemoryCard) { EXPECT_EQ(host::TempPath(), card); }

// A container holding `member` packed under `memberName`, at the data offset 300.
std::string PackedContainer(const std::string& memberName, const std::string& member, std::int32_t* stored) {
    LzCodec codec;
    codec.mode = 1;
    const std::int32_t packed = codec.Compress(reinterpret_cast<const std::uint8_t*>(member.data()),
                                               static_cast<std::int32_t>(member.size()));
    std::string data(reinterpret_cast<const char*>(codec.output), static_cast<std::size_t>(packed));
    std::string file(300, 'p');
    file += data;
    const auto put32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) file += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    const auto directory = static_cast<std::int32_t>(file.size());
    file += static_cast<char>(memberName.size());
    file += memberName;
    put32(300);
    put32(packed);
    file += '\0';
    file += "sbX";
    put32(directory);
    *stored = packed;
    return file;
}

TEST_F(HandheldFilesTest, ContainerEntriesAreExtractedOntoTheMemoryCard) {
    std::int32_t stored = 0;
    WriteFile(dir + "pack.sbx", PackedContainer("Level.dat", "the level's bytes", &stored));
    ResourceContainer container;
    std::strcpy(container.containerPath, "pack.sbx");
    char out[kResourcePathSize] = {};
    ASSERT_EQ(ResolveResourcePath(&container, "levels/LEVEL.DAT", out, sizeof out), 1);
    std::string expected = card + "sbx";
    expected += static_cast<char>('A' + 300 % 256 % 26);
    expected += static_cast<char>('A' + (stored & 255) % 26);
    expected += "Level.dat";
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(ReadFile(out), "the level's bytes");
    EXPECT_STREQ(container.extractedPath, out);

    // The next lookup removes the last extraction; a name that is not there answers
    // 0 with an empty path and keeps the container.
    char again[kResourcePathSize] = "unchanged";
    EXPECT_EQ(ResolveResourcePath(&container, "other.dat", again, sizeof again), 0);
    EXPECT_STREQ(again, "");
    EXPECT_FALSE(glintmaze_test::FileExists(expected));
    EXPECT_EQ(container.enabled, 1);
}

TEST_F(HandheldFilesTest, PlainFilesAnswerTheNameAsGivenAndMissingContainersDisable) {
    WriteFile(dir + "Sprite.BMP", "bmp");
    ResourceContainer container;
    char name[kResourcePathSize] = "sprite.bmp";
    EXPECT_EQ(ResolveResourcePath(&container, name, name, sizeof name), 1);
    EXPECT_STREQ(name, "sprite.bmp");
    char out[kResourcePathSize] = "kept";
    EXPECT_EQ(ResolveResourcePath(&container, "nothing.bmp", out, sizeof out), 0);  // no container path
    EXPECT_EQ(container.enabled, 0);
    std::strcpy(container.containerPath, "missing.sbx");
    container.enabled = 1;
    EXPECT_EQ(ResolveResourcePath(&container, "nothing.bmp", out, sizeof out), 0);
    EXPECT_EQ(container.enabled, 0);
    EXPECT_EQ(ResolveResourcePath(&container, "", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

// The "can't open" lines of a lookup's output (the name search prints traces too).
std::string CantOpenLines(const std::string& output) {
    std::string lines;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        if (output.compare(at, 10, "can't open") == 0) lines += output.substr(at, end - at);
        at = end;
    }
    return lines;
}

// Every lookup that finds nothing says why on standard output, with the name.
TEST_F(HandheldFilesTest, EachLookupThatFindsNothingPrintsItsReason) {
    std::int32_t stored = 0;
    WriteFile(dir + "pack.sbx", PackedContainer("a.dat", "bytes", &stored));
    WriteFile(dir + "plain.sbx", "no trailer here");
    struct Case {
        const char* containerPath;
        std::uint8_t enabled;
        const char* name;
        const char* printed;
    };
    const Case cases[] = {
        {"pack.sbx", 0, "x.dat", "can't open(0): x.dat\n"},
        {"missing.sbx", 1, "x.dat", "can't open(1): x.dat\n"},
        {"", 1, "x.dat", "can't open(2): x.dat\n"},
        {"pack.sbx", 1, "gfx/other.dat", "can't open(3): gfx/other.dat\n"},
        {"plain.sbx", 1, "x.dat", ""},  // not a container: disabled without a word
        {"pack.sbx", 1, "A.DAT", ""},   // found
    };
    for (const Case& c : cases) {
        ResourceContainer container;
        std::strcpy(container.containerPath, c.containerPath);
        container.enabled = c.enabled;
        char out[kResourcePathSize] = {};
        testing::internal::CaptureStdout();
        ResolveResourcePath(&container, c.name, out, sizeof out);
        EXPECT_EQ(CantOpenLines(testing::internal::GetCapturedStdout()), c.printed)
            << c.containerPath << " " << c.name;
    }
    // The name is printed as given even when the lookup empties it in place.
    ResourceContainer container;
    std::strcpy(container.containerPath, "pack.sbx");
    char name[kResourcePathSize] = "Other.dat";
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResolveResourcePath(&container, name, name, sizeof name), 0);
    EXPECT_EQ(CantOpenLines(testing::internal::GetCapturedStdout()), "can't open(3): Other.dat\n");
    EXPECT_STREQ(name, "");
}

// A name too long to be found as a file is still looked up by its last component.
TEST_F(HandheldFilesTest, ALongNameStillFindsItsMemberInTheContainer) {
    std::int32_t stored = 0;
    WriteFile(dir + "pack.sbx", PackedContainer("Level.dat", "the level's bytes", &stored));
    ResourceContainer container;
    std::strcpy(container.containerPath, "pack.sbx");
    const std::string name = std::string(kResourcePathSize, 'd') + "/level.dat";
    char out[kResourcePathSize] = {};
    ASSERT_EQ(ResolveResourcePath(&container, name.c_str(), out, sizeof out), 1);
    EXPECT_EQ(ReadFile(out), "the level's bytes");
}

TEST_F(HandheldFilesTest, AnExtractionThatCannotBeWrittenAnswersZero) {
    std::int32_t stored = 0;
    WriteFile(dir + "pack.sbx", PackedContainer("a.dat", "bytes", &stored));
    chmod(card.c_str(), 0555);
    if (access((card + ".").c_str(), W_OK) == 0) {
        chmod(card.c_str(), 0755);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    ResourceContainer container;
    std::strcpy(container.containerPath, "pack.sbx");
    char out[kResourcePathSize] = {};
    EXPECT_EQ(ResolveResourcePath(&container, "a.dat", out, sizeof out), 0);
    EXPECT_STREQ(container.extractedPath, "");
    chmod(card.c_str(), 0755);
}

TEST_F(HandheldFilesTest, CopyReplacesTheTargetWholeOrLeavesItAlone) {
    std::string big(10000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFile(dir + "Source.bin", big);
    WriteFile(dir + "target.bin", "old");
    CopyFileContents("source.bin", "target.bin");
    EXPECT_EQ(ReadFile(dir + "target.bin"), big);

    // A folder that cannot be written: the old target stays.
    mkdir("ro", 0755);
    WriteFile(dir + "ro/target.bin", "old");
    chmod((dir + "ro").c_str(), 0555);
    if (access((dir + "ro").c_str(), W_OK) != 0) {
        CopyFileContents("source.bin", "ro/target.bin");
        EXPECT_EQ(ReadFile(dir + "ro/target.bin"), "old");
    }
    chmod((dir + "ro").c_str(), 0755);

    CopyFileContents("nothing.bin", "target.bin");
    EXPECT_EQ(ReadFile(dir + "target.bin"), big);
}

TEST_F(HandheldFilesTest, FoldersAndFileTests) {
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), dir);
    mkdir("gfx", 0755);
    WriteFile(dir + "c.txt", "");
    EXPECT_EQ(FileExists("C.TXT"), 1.0);
    EXPECT_EQ(FileExists("d.txt"), 0.0);
    EXPECT_EQ(FileExists("gfx"), 0.0);
    EXPECT_EQ(ChangeCurrentDirectory("gfx"), 1.0);
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), dir + "gfx/");
    EXPECT_EQ(ChangeCurrentDirectory("no-such"), 0.0);
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), "/");
}

}  // namespace
}  // namespace corvane

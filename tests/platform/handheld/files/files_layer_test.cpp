// The handheld file layer over stdio: case-insensitive lookup, the host file
// calls, container extraction onto the memory card, copies and folders.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "files/directories.h"
#include "files/file_channels.h"
#include "files/ini_file.h"
#include "files/line_file_cache.h"
#include "files/lz_codec.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"
#include "gfx2d/png_file.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"
#include "net/http_download.h"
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

// Names in a folder other than "." and "..", as a sorted set for whole-folder comparisons; a
// folder that does not open gives an empty set.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A web server on 127.0.0.1 that answers one request with `body` and closes.
class OneShotHttpServer {
public:
    // Binding with port 0, left by the zeroed address, lets the system pick a free port, which
    // getsockname reads back; if any step fails the constructor returns with Port() at 0 and
    // starts no thread.
    explicit OneShotHttpServer(std::string body) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // The thread serves exactly one connection: it reads until the blank line that ends the
        // request headers, or until the client stops sending, then answers with HTTP/1.0 and
        // closes, so the body ends where the connection does.
        thread_ = std::thread([this, body = std::move(body)] {
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buffer[512];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
            (void)!send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~OneShotHttpServer() {
        // The join waits for the thread, which sits in accept until a client connects, so each
        // server built must be sent one request before it goes out of scope.
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Each test runs in a fresh folder of its own, with the memory card beside it.
class HandheldFilesTest : public testing::Test {
protected:
    // dir is the test's fresh folder, card the memory card folder made inside it, and saved the
    // working folder to return to.
    std::string dir;
    std::string card;
    char saved[4096] = {};

    void SetUp() override {
        dir = glintmaze_test::MakeFreshTempDir();
        card = glintmaze_test::MakeFreshTempDirIn(dir);
        // The card folder is named through CORVANE_CONSOLE_SD before the console is reset;
        // TheTemporaryFolderIsTheMemoryCard checks that host::TempPath then answers it.
        setenv("CORVANE_CONSOLE_SD", card.c_str(), 1);
        console::Reset();
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        // The tests pass relative names, so these resolve inside dir; TearDown returns to the
        // saved folder and resets the console again without the variable.
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(saved), 0);
        unsetenv("CORVANE_CONSOLE_SD");
        console::Reset();
    }
    // The memory card's folder, which lies in the test's folder.
    std::string CardName() const { return card.substr(dir.size(), card.size() - dir.size() - 1); }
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
    // Only the last component is matched without regard to case; every folder part must exist as
    // spelt.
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
    // A 1024-byte name is refused outright; a 1023-byte one is accepted but not found.
    EXPECT_EQ(GetNoCaseName4Input(longName.c_str(), out, sizeof out), 0);
    const std::string longest(1023, 'b');
    WriteFile(dir + "x.txt", "x");
    EXPECT_EQ(GetNoCaseName4Input(longest.c_str(), out, sizeof out), 0);  // not found, no overrun
    // "x.txt" needs six bytes with its terminator, so a three-byte buffer answers 0 and a six-byte
    // one just fits.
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

    // Opened under a different case than it was created with; after seeking to 6 of 11 bytes, a
    // 16-byte read returns the remaining 5.
    const host::FileHandle r = host::OpenFileForReading("DATA.BIN");
    ASSERT_NE(r, host::kNoFile);
    EXPECT_EQ(host::SeekFile(r, 6, host::FileOrigin::Begin), 6);
    char buf[16] = {};
    ASSERT_TRUE(host::ReadFile(r, buf, 16, &n));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    // A seek before the start of the file answers -1.
    EXPECT_EQ(host::SeekFile(r, -1, host::FileOrigin::Begin), -1);
    EXPECT_TRUE(host::CloseFile(r));

    mkdir("folder", 0755);
    // A folder does not open as a file, and a second delete of the same name fails because the
    // first removed it.
    EXPECT_EQ(host::OpenFileForReading("folder"), host::kNoFile);
    EXPECT_TRUE(host::DeleteFile("data.bin"));
    EXPECT_FALSE(host::DeleteFile("data.bin"));
}

TEST_F(HandheldFilesTest, WritingReusesANameThatDiffersOnlyInCase) {
    WriteFile(dir + "Save.DAT", "old contents");
    // The lower-case name finds Save.DAT and writes into it, so no second file appears.
    const host::FileHandle w = host::CreateFileAlways("save.dat");
    ASSERT_NE(w, host::kNoFile);
    ASSERT_TRUE(host::WriteFile(w, "new", 3, nullptr));
    ASSERT_TRUE(host::CloseFile(w));
    EXPECT_EQ(ReadFile(dir + "Save.DAT"), "new");
    EXPECT_FALSE(glintmaze_test::FileExists(dir + "save.dat"));
}

TEST_F(HandheldFilesTest, NamedPipesAreNoFilesAndNothingWaitsForTheirWriter) {
    // Opening a named pipe for reading would wait for a writer; each reader below must return at
    // once with its refused answer, under both spellings.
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
    // The readers print traces; they are captured so they stay out of the test output, then
    // dropped.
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
    // Releases channel 0 in case the channel reader left it open.
    CloseChannel(0);
}

TEST_F(HandheldFilesTest, ASaveRemovesWhatKilledSavesLeftInItsFolder) {
    mkdir("saves", 0755);
    testing::internal::CaptureStdout();
    // A save under way, whose file stays.
    FileReplacement live("saves/live.txt", WriteNotice::Quiet);
    const std::string stale = dir + "saves/.~wb999999999-0.tmp";
    WriteFile(stale, "half");
    OpenIniFile("saves/game.ini");
    PutIniValue("game", "level", "3");
    // Switching to another INI file writes saves/game.ini, and the test expects that write to
    // remove the stale temporary in the same folder.
    OpenIniFile("other.ini");
    EXPECT_TRUE(live.Write("live", 4) && live.Commit());
    testing::internal::GetCapturedStdout();
    // The INI file is written with CRLF line ends.
    EXPECT_EQ(ReadFile(dir + "saves/game.ini"), "[game]\r\nlevel=3\r\n");
    EXPECT_EQ(ReadFile(dir + "saves/live.txt"), "live");
    EXPECT_FALSE(glintmaze_test::FileExists(stale));
    // The INI state is shared by the whole program, so it is cleared for later tests.
    GlobalIniFile().Clear();
}

TEST_F(HandheldFilesTest, DevicesAreWrittenAsBefore) {
    testing::internal::CaptureStdout();
    // A device path must open for writing and take the bytes.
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
    // Layout: 300 filler bytes, the packed member, a one-entry directory (name length byte, name,
    // data offset and packed size as 32-bit little-endian values, a zero byte), then the mark
    // "sbX" and the directory's offset as the last four bytes.
    std::string file(300, 'p');
    file += data;
    const auto put32 = [&](std::int32_t v) {
        // Little-endian: 300 is written as the bytes 44, 1, 0, 0.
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
    // Only containerPath is set; the lookup below still finds the member through a folder part and
    // another case.
    std::strcpy(container.containerPath, "pack.sbx");
    char out[kResourcePathSize] = {};
    ASSERT_EQ(ResolveResourcePath(&container, "levels/LEVEL.DAT", out, sizeof out), 1);
    std::string expected = card + "sbx";
    // The two letters come from the data offset and the packed size: 300 % 256 is 44 and 44 % 26
    // is 18, so the first letter is 'S'.
    expected += static_cast<char>('A' + 300 % 256 % 26);
    expected += static_cast<char>('A' + (stored & 255) % 26);
    expected += "Level.dat";
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(ReadFile(out), "the level's bytes");
    // The container remembers where it extracted to; the next lookup removes that file.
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
    // A plain file found without regard to case answers the name as given, not its spelling on
    // disk; one buffer serves as both input and output.
    EXPECT_EQ(ResolveResourcePath(&container, name, name, sizeof name), 1);
    EXPECT_STREQ(name, "sprite.bmp");
    char out[kResourcePathSize] = "kept";
    // With no container path and no plain file the lookup answers 0 and disables the container; a
    // container path naming no file disables it too.
    EXPECT_EQ(ResolveResourcePath(&container, "nothing.bmp", out, sizeof out), 0);  // no container path
    EXPECT_EQ(container.enabled, 0);
    std::strcpy(container.containerPath, "missing.sbx");
    container.enabled = 1;
    EXPECT_EQ(ResolveResourcePath(&container, "nothing.bmp", out, sizeof out), 0);
    EXPECT_EQ(container.enabled, 0);
    // An empty name answers 0 and empties the output.
    EXPECT_EQ(ResolveResourcePath(&container, "", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

// The "can't open" lines of a lookup's output (the name search prints traces too).
std::string CantOpenLines(const std::string& output) {
    // Keeps each line that starts with "can't open", with its line end; the last line may lack
    // one.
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
    // One buffer is input and output; the message still shows "Other.dat" although the buffer ends
    // empty.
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
    // The whole name is longer than a resource path may be, yet the member is matched by its last
    // component, level.dat, against Level.dat.
    const std::string name = std::string(kResourcePathSize, 'd') + "/level.dat";
    char out[kResourcePathSize] = {};
    ASSERT_EQ(ResolveResourcePath(&container, name.c_str(), out, sizeof out), 1);
    EXPECT_EQ(ReadFile(out), "the level's bytes");
}

TEST_F(HandheldFilesTest, AnExtractionThatCannotBeWrittenAnswersZero) {
    std::int32_t stored = 0;
    WriteFile(dir + "pack.sbx", PackedContainer("a.dat", "bytes", &stored));
    // The card is made read-only; the check runs without superuser rights because those would
    // override the mode, and answers 0 only if the lookup answered 0 and left both paths empty.
    chmod(card.c_str(), 0555);
    // Without the superuser's powers, as on the console, the memory card refuses it.
    const int result = glintmaze_test::RunWithoutPrivileges([] {
        ResourceContainer container;
        std::strcpy(container.containerPath, "pack.sbx");
        char out[kResourcePathSize] = {};
        const int answer = ResolveResourcePath(&container, "a.dat", out, sizeof out);
        return answer == 0 && container.extractedPath[0] == '\0' && out[0] == '\0' ? 0 : 1;
    });
    // The mode is restored so the folder can be removed after the test.
    chmod(card.c_str(), 0755);
    EXPECT_EQ(result, 0);
}

TEST_F(HandheldFilesTest, CopyReplacesTheTargetWholeOrLeavesItAlone) {
    std::string big(10000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFile(dir + "Source.bin", big);
    WriteFile(dir + "target.bin", "old");
    // The source is found as Source.bin from its lower-case name; 10000 patterned bytes show the
    // copy is whole.
    CopyFileContents("source.bin", "target.bin");
    EXPECT_EQ(ReadFile(dir + "target.bin"), big);

    // A folder that cannot be changed, and a target that cannot be written: the
    // removal fails, so does the open, and the old target stays.
    mkdir("ro", 0755);
    WriteFile(dir + "ro/target.bin", "old");
    chmod((dir + "ro/target.bin").c_str(), 0444);
    chmod((dir + "ro").c_str(), 0555);
    EXPECT_EQ(glintmaze_test::RunWithoutPrivileges([] {
                  CopyFileContents("source.bin", "ro/target.bin");
                  return 0;
              }),
              0);
    chmod((dir + "ro").c_str(), 0755);
    EXPECT_EQ(ReadFile(dir + "ro/target.bin"), "old");
    // Nothing else is left in the folder, so a failed copy leaves no temporary file behind.
    EXPECT_EQ(Entries(dir + "ro"), std::set<std::string>{"target.bin"});

    // A missing source leaves the target as it was.
    CopyFileContents("nothing.bin", "target.bin");
    EXPECT_EQ(ReadFile(dir + "target.bin"), big);
}

// Every way the handheld writes a file: given a name in lower case, each replaces
// the file whose name differs only in case instead of making a second one.
struct WritePath {
    const char* what;
    std::function<bool(const char* name)> write;  // answers whether the writer said it worked
    bool saysWriteMode;                           // prints "ok, write mode ..." when no such file exists
};

std::vector<WritePath> WritePaths() {
    return {
        {"channel",
         [](const char* name) {
             // With the last argument 0 the channel is opened for writing, which WriteChannelLine
             // then uses; 1.0 means the open worked.
             const bool open = OpenChannel(0, name, 0) == 1.0;
             WriteChannelLine(0, "new");
             CloseChannel(0);
             return open;
         },
         true},
        {"copy",
         [](const char* name) {
             CopyFileContents("source.bin", name);
             return true;
         },
         true},
        {"ini",
         [](const char* name) {
             OpenIniFile(name);
             PutIniValue("a", "k", "new");
             // Opening the empty name switches away from save.dat, which writes it back; no
             // pending write-back means the write happened.
             OpenIniFile("");
             return PendingWriteBackCount() == 0;
         },
         false},
        {"line file",
         [](const char* name) {
             WriteLineFileText(name, 0, "new");
             // Deselecting the line file writes it back the same way.
             lineFileCache.Select(nullptr);
             return PendingWriteBackCount() == 0;
         },
         false},
        {"picture",
         [](const char* name) {
             const std::uint8_t pixel[4] = {1, 2, 3, 255};
             return WritePngFile(name, pixel, 1, 1) == 1;
         },
         true},
        {"object file",
         [](const char* name) {
             MeshObject mesh;
             return WriteDddFile(mesh, name);
         },
         true},
    };
}

TEST_F(HandheldFilesTest, EveryWritePathReplacesTheFileWhoseNameDiffersOnlyInCase) {
    for (const WritePath& p : WritePaths()) {
        WriteFile(dir + "source.bin", "copied bytes");
        WriteFile(dir + "Save.DAT", "[a]\r\nk=old\r\n");
        testing::internal::CaptureStdout();
        p.write("save.dat");
        const std::string out = testing::internal::GetCapturedStdout();
        // One file of that name, with the new contents; nothing left beside it.
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Save.DAT", "source.bin", CardName()})) << p.what;
        EXPECT_NE(ReadFile(dir + "Save.DAT"), "[a]\r\nk=old\r\n") << p.what;
        // A name that was found takes no "ok, write mode" path.
        EXPECT_EQ(out.find("ok, write mode"), std::string::npos) << p.what << "\n" << out;
        std::remove((dir + "Save.DAT").c_str());
    }
}

TEST_F(HandheldFilesTest, AWriteThatFindsNoNameSaysSoWhereThePartsSay) {
    for (const WritePath& p : WritePaths()) {
        WriteFile(dir + "source.bin", "copied bytes");
        testing::internal::CaptureStdout();
        p.write("save.dat");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(glintmaze_test::FileExists(dir + "save.dat")) << p.what;
        // Only the writers marked saysWriteMode print the message when they create a new file.
        EXPECT_EQ(out.find("ok, write mode - simply fopen now (1)\n") != std::string::npos, p.saysWriteMode)
            << p.what << "\n" << out;
        std::remove((dir + "save.dat").c_str());
    }
}

// The file is removed and made anew, which a folder that may be changed allows
// whatever the file's own mode.
TEST_F(HandheldFilesTest, EveryWritePathReplacesAReadOnlyFile) {
    for (const WritePath& p : WritePaths()) {
        WriteFile(dir + "source.bin", "copied bytes");
        WriteFile(dir + "save.dat", "[a]\r\nk=old\r\n");
        ASSERT_EQ(chmod((dir + "save.dat").c_str(), 0444), 0);
        testing::internal::CaptureStdout();
        const bool answer = p.write("save.dat");
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(answer) << p.what;
        EXPECT_NE(ReadFile(dir + "save.dat"), "[a]\r\nk=old\r\n") << p.what;
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"save.dat", "source.bin", CardName()})) << p.what;
        std::remove((dir + "save.dat").c_str());
    }
}

// The writers that say how the creation went remove the name first, so the lookup
// that follows does not find it and says so; a file of another spelling beside it is
// then the one written, and the given name is gone.
TEST_F(HandheldFilesTest, AWriteOntoAnExistingNamePrintsWhatItsLookupAfterTheRemovalPrints) {
    mkdir("saves", 0755);
    // The two lines printed when the lookup after the removal finds nothing.
    const std::string missing = "GetNoCaseName4Input - bailing out\nok, write mode - simply fopen now (1)\n";
    for (const WritePath& p : WritePaths()) {
        if (!p.saysWriteMode) continue;
        WriteFile(dir + "source.bin", "copied bytes");
        WriteFile(dir + "save.dat", "old");
        WriteFile(dir + "saves/save.dat", "old");
        testing::internal::CaptureStdout();
        EXPECT_TRUE(p.write("save.dat")) << p.what;
        // The failed read-open of the given name comes first, then the lookup's report.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fopen(\"save.dat\", \"rb\") failed.\n" + missing) << p.what;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(p.write("saves/save.dat")) << p.what;
        // With a folder part the lookup also prints its relative-path line before giving up.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "fopen(\"saves/save.dat\", \"rb\") failed.\n"
                  "internal error: relative pathname and non-matching case sensitivity\n" + missing)
            << p.what;
        EXPECT_NE(ReadFile(dir + "save.dat"), "old") << p.what;
        EXPECT_NE(ReadFile(dir + "saves/save.dat"), "old") << p.what;

        WriteFile(dir + "save.dat", "old");
        WriteFile(dir + "Save.DAT", "old");
        testing::internal::CaptureStdout();
        p.write("save.dat");
        // With Save.DAT beside save.dat, the lookup after removing save.dat finds Save.DAT and
        // reports it can open it; that file takes the new contents.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "fopen(\"save.dat\", \"rb\") failed.\ncan open(\"Save.DAT\") luckily\n")
            << p.what;
        EXPECT_NE(ReadFile(dir + "Save.DAT"), "old") << p.what;
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Save.DAT", "saves", "source.bin", CardName()})) << p.what;
        std::remove((dir + "Save.DAT").c_str());
    }

    // A download removes its file first too.
    OneShotHttpServer server("new page");
    WriteFile(dir + "page.html", "old page");
    testing::internal::CaptureStdout();
    // DownloadHttpFile answers 1.0 here, and the server's single response supplies "new page".
    EXPECT_EQ(DownloadHttpFile("127.0.0.1", "/page.html", server.Port(), "page.html"), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fopen(\"page.html\", \"rb\") failed.\n" + missing);
    EXPECT_EQ(ReadFile(dir + "page.html"), "new page");
}

TEST_F(HandheldFilesTest, ADownloadReplacesTheFileWhoseNameDiffersOnlyInCase) {
    WriteFile(dir + "Page.HTML", "old page");
    {
        OneShotHttpServer server("new page");
        // A port of 0 means the server did not start.
        ASSERT_GT(server.Port(), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(DownloadHttpFile("127.0.0.1", "/page.html", server.Port(), "page.html"), 1.0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("ok, write mode"), std::string::npos) << out;
    }
    EXPECT_EQ(ReadFile(dir + "Page.HTML"), "new page");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"Page.HTML", CardName()}));

    // No such name: a new file, and the message says the open worked.
    OneShotHttpServer server("fresh");
    testing::internal::CaptureStdout();
    EXPECT_EQ(DownloadHttpFile("127.0.0.1", "/x", server.Port(), "fresh.txt"), 1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ok, write mode - simply fopen now (1)\n"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir + "fresh.txt"), "fresh");
}

TEST_F(HandheldFilesTest, IsDirectoryTellsFoldersFromFiles) {
    mkdir("gfx", 0755);
    WriteFile(dir + "a.txt", "a");
    ASSERT_EQ(symlink("gfx", "link"), 0);
    struct Case { const char* path; std::int32_t folder; };
    // A symbolic link to a folder counts as a folder; no case-insensitive lookup is made, so "GFX"
    // answers 0.
    const Case cases[] = {{"gfx", 1}, {"gfx/", 1}, {".", 1}, {"/", 1}, {"link", 1},
                          {"a.txt", 0}, {"GFX", 0}, {"missing", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(IsDirectory(c.path), c.folder) << c.path;
    EXPECT_EQ(IsDirectory(nullptr), 0);
}

TEST_F(HandheldFilesTest, FoldersAndFileTests) {
    // The current folder is answered with a trailing separator, as dir is.
    EXPECT_EQ(std::string(QueryCurrentDirectory().CStr()), dir);
    mkdir("gfx", 0755);
    WriteFile(dir + "c.txt", "");
    // FileExists ignores case for files and answers 0 for a folder.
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

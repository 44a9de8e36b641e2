/*
 * Exercises ResolveResourcePath: a name that is an ordinary file comes back as given, and any
 * other name has its last path component looked up, ignoring case, in the directory of a container
 * file. The member found is unpacked into a temporary file named sbx, then two capital letters,
 * then the stored name. The fixture gives each test a fresh ResourceContainer, writes container
 * files into the temporary folder through Install, and reads answers through Resolve. An
 * extraction lasts until the record's next lookup or its destruction, which TearDown checks. A
 * container path that is empty, a folder, missing, or whose trailer has the wrong marker disables
 * the record, while damaged directories or members and absent names just empty the out path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using files_test::BuildContainer;
using files_test::Member;
using files_test::PackLzo1;
using files_test::PackLzo999;
using files_test::PackPlain;
using files_test::Python;
using glintmaze_test::FileExists;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

// Makes n bytes, each below alphabet; an alphabet of 256 allows any byte value.
std::string RandomText(std::size_t n, std::uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() % static_cast<std::uint32_t>(alphabet));
    return s;
}

// Gives the same text for a given n, because the seed is fixed; the last word is cut at n.
std::string Words(std::size_t n) {
    static const char* words[] = {"mirror ", "laser ", "flower ", "bomb ", "STUFE ", "beam\r\n"};
    std::string s;
    std::mt19937 rng(5);
    while (s.size() < n) s += words[rng() % 6];
    return s.substr(0, n);
}

// Writes v little-endian into four bytes at position at, the byte order of the container's 32-bit
// fields.
void Patch32(std::string& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class ResourceContainers : public testing::Test {
protected:
    void SetUp() override { container = std::make_unique<ResourceContainer>(); }
    // Destroying the record must delete its last extraction, so no sbx file may remain.
    void TearDown() override {
        container.reset();
        // A container's extraction dies with it.
        EXPECT_TRUE(Extractions().empty());
    }

    // Writes a container file and points the record at it.
    std::string Install(const std::string& bytes, const char* fileName = "game.pak") {
        const std::string path = TempDir() + fileName;
        WriteFile(path, bytes);
        std::strcpy(container->containerPath, path.c_str());
        // Setting enabled lets a record that an earlier case disabled serve again.
        container->enabled = 1;
        return path;
    }

    int Resolve(const std::string& name, std::string* out, const char* before = "") {
        char buffer[kResourcePathSize];
        // The out buffer starts as before, so a test can tell an out path left untouched from one
        // that was emptied.
        std::strcpy(buffer, before);
        const int r = ResolveResourcePath(container.get(), name.c_str(), buffer, sizeof buffer);
        *out = buffer;
        return r;
    }

    // The temporary files of extractions in the temporary folder.
    static std::vector<std::string> Extractions() {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(TempDir()))
            if (e.path().filename().string().rfind("sbx", 0) == 0) found.push_back(e.path().filename().string());
        return found;
    }

    std::unique_ptr<ResourceContainer> container;
};

}  // namespace

TEST_F(ResourceContainers, MembersUnpackAsLiblzo2PackedThem) {
    const std::string text = Words(200000);
    const std::string binary = RandomText(50000, 1, 256);
    const std::string plain = RandomText(1000, 2, 200);
    for (const bool fromEnd : {false, true}) {
        SCOPED_TRACE(fromEnd ? "offsets from the end" : "offsets from the start");
        // Members come from PackLzo1, PackLzo999 and PackPlain, including an empty content and a
        // two-byte one.
        const std::vector<Member> members = {
            {"title.png", PackLzo1(text)},  {"Music.OGG", PackLzo999(binary)}, {"plain.txt", PackPlain(plain)},
            {"empty.dat", PackLzo1("")},    {"small.txt", PackPlain("hi")},
        };
        Install(BuildContainer(members, fromEnd));
        struct Case {
            const char* name;
            const char* stored;
            const std::string* content;
        };
        const std::string empty;
        const std::string hi = "hi";
        // Lookup names carry folders with either separator and any case, while the temporary file
        // keeps the stored spelling.
        const Case cases[] = {
            {"title.png", "title.png", &text},          {"gfx/Title.PNG", "title.png", &text},
            {"a\\b\\music.ogg", "Music.OGG", &binary},  {"PLAIN.TXT", "plain.txt", &plain},
            {"empty.dat", "empty.dat", &empty},         {"/x/y/small.txt", "small.txt", &hi},
        };
        for (const Case& c : cases) {
            std::string out;
            ASSERT_EQ(Resolve(c.name, &out), 1) << c.name;
            // The temporary folder, "sbx", two capital letters, the stored name.
            ASSERT_EQ(out.size(), TempDir().size() + 5 + std::strlen(c.stored)) << out;
            EXPECT_EQ(out.substr(0, TempDir().size() + 3), TempDir() + "sbx");
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(out[TempDir().size() + 3])));
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(out[TempDir().size() + 4])));
            // For title.png the part after the folder is sbx, two letters and title.png, 14
            // characters in all.
            EXPECT_EQ(out.substr(TempDir().size() + 5), c.stored);
            EXPECT_STREQ(container->extractedPath, out.c_str());
            EXPECT_TRUE(ReadFile(out) == *c.content) << c.name;
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // The extraction is a regular file that only its owner can read and write.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            // Each lookup deletes the previous extraction, so only one file exists at a time.
            EXPECT_EQ(Extractions().size(), 1u);
        }
    }
}

TEST_F(ResourceContainers, TemporaryNamesTakeLettersFromStoredOffsetAndSize) {
    // Two containers written with Python's struct: member data at 0x1234 with stored
    // size 1440 (letters A, E), and, counted from the end, at -4000 with 300 (S, S).
    const std::string script = R"PY(
import struct, sys
def plain(data):
    n = len(data)
    if n <= 238:
        head = bytes([17 + n])
    else:
        zeros = (n - 19) // 255
        head = b'\0' + b'\0' * zeros + bytes([n - 18 - 255 * zeros])
    return struct.pack('<I', n) + head + data + b'\x11\0\0'
def entry(name, offset, size):
    return bytes([len(name)]) + name + struct.pack('<ii', offset, size)
dir_ = sys.argv[1] if len(sys.argv) > 1 else ''
a = plain(bytes(range(256)) * 5 + bytes(146))
assert len(a) == 1440
f = b'P' * 0x1234 + a
d = len(f)
f += entry(b'title.png', 0x1234, len(a)) + b'\0' + b'sbX' + struct.pack('<i', d)
open(r'@DIR@a.pak', 'wb').write(f)
b = plain(b'xy' * 145)
assert len(b) == 300
size = 5000
f = b'Q' * (size - 4000) + b
dir_at = len(f)
f += entry(b'Title.PNG', -4000, len(b)) + b'\0'
f += b'Z' * (size - 7 - len(f)) + b'sbX' + struct.pack('<i', dir_at - size)
assert len(f) == size
open(r'@DIR@b.pak', 'wb').write(f)
print('ok')
)PY";
    std::string s = script;
    // Every @DIR@ in the script becomes the temporary folder, so both files are written there.
    for (std::size_t at; (at = s.find("@DIR@")) != std::string::npos;) s.replace(at, 5, TempDir());
    // plain writes a length word, one literal run and the end marker 11 00 00, which gives 4 + 7 +
    // 1426 + 3 = 1440 bytes for a and 4 + 3 + 290 + 3 = 300 for b; each file ends with a zero
    // after its entry, then sbX and the directory offset, and b's offsets are negative, counted
    // from the end of its 5000 bytes.
    ASSERT_EQ(Python(s), "ok\n");

    std::string out;
    std::strcpy(container->containerPath, (TempDir() + "a.pak").c_str());
    ASSERT_EQ(Resolve("title.png", &out), 1);
    EXPECT_EQ(out, TempDir() + "sbxAEtitle.png");
    std::string expected;
    for (int i = 0; i < 5; ++i)
        for (int v = 0; v < 256; ++v) expected += static_cast<char>(v);
    expected += std::string(146, '\0');
    EXPECT_TRUE(ReadFile(out) == expected);

    // The path changes on the same record, so the next lookup deletes the a.pak extraction.
    std::strcpy(container->containerPath, (TempDir() + "b.pak").c_str());
    ASSERT_EQ(Resolve("TITLE.png", &out), 1);
    // TITLE.png matches Title.PNG ignoring case, and the temporary name keeps the stored spelling.
    EXPECT_EQ(out, TempDir() + "sbxSSTitle.PNG");
    std::string xy;
    for (int i = 0; i < 145; ++i) xy += "xy";
    EXPECT_EQ(ReadFile(out), xy);
}

TEST_F(ResourceContainers, AnOrdinaryFileIsUsedAsGivenEvenWhenTheContainerHoldsIt) {
    Install(BuildContainer({{"player.bmp", PackPlain("packed")}}, false));
    ::mkdir((TempDir() + "gfx").c_str(), 0700);
    WriteFile(TempDir() + "gfx/player.bmp", "loose");
    // The spelling with a backslash and the one in capitals also count as the loose file; each
    // comes back exactly as given, and nothing is extracted.
    for (const std::string& name : {TempDir() + "gfx/player.bmp", TempDir() + "gfx\\player.bmp", TempDir() + "gfx/PLAYER.BMP"}) {
        std::string out;
        EXPECT_EQ(Resolve(name, &out), 1);
        EXPECT_EQ(out, name);
        EXPECT_TRUE(Extractions().empty());
    }
    // A folder of that name is no file: the container is asked.
    ::mkdir((TempDir() + "player.bmp").c_str(), 0700);
    std::string out;
    // The path names a folder, not a file, so the container serves the last component.
    EXPECT_EQ(Resolve(TempDir() + "player.bmp", &out), 1);
    EXPECT_EQ(ReadFile(out), "packed");
}

TEST_F(ResourceContainers, OnlyTheLastComponentIsMatchedIgnoringCase) {
    Install(BuildContainer({{"title.png.bak", PackPlain("A")},
                            {"title.pn", PackPlain("B")},
                            {"dup.txt", PackPlain("C")},
                            {"DUP.TXT", PackPlain("D")}},
                           false));
    struct Case {
        const char* name;
        const char* content;  // null: not found
    };
    // Only a whole match of the last component counts, ignoring case, never a prefix or suffix of
    // a stored name; with duplicates the first entry wins, and a trailing separator leaves an
    // empty component that matches nothing.
    const Case cases[] = {
        {"title.png", nullptr},      {"x/TITLE.PNG.BAK", "A"}, {"title.pn", "B"}, {"a\\b/Title.Pn", "B"},
        {"title.p", nullptr},        {"dup.txt", "C"},         {"Dup.Txt", "C"},  {"folder/", nullptr},
        {"title.png.bak/", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const int r = Resolve(c.name, &out, "unchanged");
        if (c.content) {
            EXPECT_EQ(r, 1) << c.name;
            EXPECT_EQ(ReadFile(out), c.content) << c.name;
        } else {
            // Not found empties the out path but leaves the record enabled.
            EXPECT_EQ(r, 0) << c.name;
            EXPECT_EQ(out, "") << c.name;
            EXPECT_EQ(container->enabled, 1) << c.name;
        }
    }
}

TEST_F(ResourceContainers, AnExtractionLivesUntilTheNextLookupThroughTheSameContainer) {
    Install(BuildContainer({{"a.txt", PackPlain("aaa")}, {"b.txt", PackLzo1("bbb")}}, false));
    WriteFile(TempDir() + "loose.txt", "x");
    std::string first, out;
    ASSERT_EQ(Resolve("a.txt", &first), 1);
    ASSERT_EQ(Resolve("b.txt", &out), 1);
    // The second lookup has already deleted the first extraction.
    EXPECT_FALSE(FileExists(first));
    EXPECT_EQ(ReadFile(out), "bbb");

    // Any lookup removes it: an ordinary file, an empty name, a missing name.
    for (const std::string& next : {TempDir() + "loose.txt", std::string(), std::string("missing.txt")}) {
        // a.txt is extracted again before each kind of following lookup.
        ASSERT_EQ(Resolve("a.txt", &out), 1);
        ASSERT_TRUE(FileExists(out));
        // The result is ignored; only the effect on the earlier extraction matters.
        Resolve(next, &first);
        EXPECT_FALSE(FileExists(out)) << next;
        EXPECT_EQ(container->extractedPath[0], '\0');
    }

    // Another container's lookup leaves it alone.
    ResourceContainer other;
    ASSERT_EQ(Resolve("a.txt", &out), 1);
    char buffer[256];
    // The other record answers 0, and its lookup leaves this record's file in place.
    EXPECT_EQ(ResolveResourcePath(&other, "a.txt", buffer, sizeof buffer), 0);
    EXPECT_TRUE(FileExists(out));

    // The shutdown's release deletes it and clears the pointer.
    ResourceContainer* released = container.release();
    // The record is taken out of the unique_ptr so TearDown has nothing left to reset; the release
    // sets the caller's pointer to null.
    ReleaseResourceContainer(released);
    EXPECT_EQ(released, nullptr);
    EXPECT_FALSE(FileExists(out));
}

TEST_F(ResourceContainers, ContainersThatCannotServeDisableThemselves) {
    ::mkdir((TempDir() + "folder").c_str(), 0700);
    struct Case {
        const char* what;
        std::string path;
    };
    // The first 40 bytes of a real container, followed by a trailer with marker sbY and offset 0.
    WriteFile(TempDir() + "wrong.pak", BuildContainer({{"x.txt", PackPlain("x")}}, false).substr(0, 40) + "sbY" + std::string(4, '\0'));
    const Case cases[] = {
        {"a folder", TempDir() + "folder"},
        {"no container", ""},
        {"a missing file", TempDir() + "nothing.pak"},
        {"a wrong marker", TempDir() + "wrong.pak"},
    };
    WriteFile(TempDir() + "loose.txt", "x");
    for (const Case& c : cases) {
        std::strcpy(container->containerPath, c.path.c_str());
        container->enabled = 1;
        std::string out;
        // A container that cannot serve disables itself and leaves the out path as it was, unlike
        // a lookup that only finds nothing.
        EXPECT_EQ(Resolve("x.txt", &out, "keep"), 0) << c.what;
        EXPECT_EQ(out, "keep") << c.what;
        EXPECT_EQ(container->enabled, 0) << c.what;
        // Disabled: answered at once, out path unchanged; ordinary files still found.
        EXPECT_EQ(Resolve("other.txt", &out, "keep"), 0) << c.what;
        EXPECT_EQ(out, "keep");
        EXPECT_EQ(Resolve(TempDir() + "loose.txt", &out), 1);
    }
    // Pointing the container at a file again enables it.
    runtime.generalContainer = container.get();
    // SetResourceContainers acts on the records that runtime points at, so the fixture's record is
    // placed there first.
    Install(BuildContainer({{"x.txt", PackPlain("x")}}, false));
    container->enabled = 0;
    SetResourceContainers((TempDir() + "game.pak").c_str(), "");
    EXPECT_EQ(container->enabled, 1);
    std::string out;
    EXPECT_EQ(Resolve("x.txt", &out), 1);
    // Cleared so runtime keeps no pointer to the record that TearDown destroys.
    runtime.generalContainer = nullptr;
}

TEST_F(ResourceContainers, LookupsThatFindNothingEmptyTheOutPathAndStayEnabled) {
    const std::string good = BuildContainer({{"x.txt", PackPlain("x")}}, false);
    std::string farDirectory = good;
    Patch32(farDirectory, farDirectory.size() - 4, 100000);
    std::string beforeStart = good;
    Patch32(beforeStart, beforeStart.size() - 4, static_cast<std::uint32_t>(-100000));
    // Drops the 7-byte trailer and the last five bytes of the directory, which are the terminating
    // zero and the size field, then appends a new trailer; the entry's size field would now
    // overlap that trailer.
    std::string cutDirectory = good.substr(0, good.size() - 7 - 5) + "sbX";  // entry runs past the end
    cutDirectory += std::string("\0\0\0\0", 4);
    Patch32(cutDirectory, cutDirectory.size() - 4, static_cast<std::uint32_t>(4 + PackPlain("x").size()));
    std::string atTrailer = good;
    // good.size() - 7 is where the 7-byte trailer begins.
    Patch32(atTrailer, atTrailer.size() - 4, static_cast<std::uint32_t>(good.size() - 7));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"name not in the directory", BuildContainer({{"y.txt", PackPlain("y")}}, false)},
        {"empty directory", BuildContainer({}, false)},
        {"shorter than the trailer", "sbX\0\0"},
        {"empty file", ""},
        {"directory offset past the end", farDirectory},
        {"directory offset before the start", beforeStart},
        {"directory entry running into the trailer", cutDirectory},
        {"directory offset at the trailer", atTrailer},
    };
    // These are damaged or empty directories, not unusable containers, so the out path is emptied
    // and the record stays enabled.
    for (const auto& c : cases) {
        Install(c.bytes);
        std::string out;
        EXPECT_EQ(Resolve("x.txt", &out, "keep"), 0) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(container->enabled, 1) << c.what;
    }
}

// The desktop keeps no record of a lookup that finds nothing: nothing on standard
// output, no line in the diagnostics file.
TEST_F(ResourceContainers, LookupsThatFindNothingLeaveNoTrace) {
    const std::string log = TempDir() + "ErrorLog.txt";
    // Removed first, so its absence afterwards shows that nothing was written.
    std::remove(log.c_str());
    const std::string good = BuildContainer({{"x.txt", PackPlain("x")}}, false);
    testing::internal::CaptureStdout();
    std::string out;
    Install(good);
    EXPECT_EQ(Resolve("y.txt", &out), 0);  // not in the directory
    std::strcpy(container->containerPath, (TempDir() + "missing.pak").c_str());
    EXPECT_EQ(Resolve("x.txt", &out), 0);  // the container does not open
    EXPECT_EQ(Resolve("x.txt", &out), 0);  // and is disabled now
    // With an empty path and enabled reset, the record has no container at all.
    container->containerPath[0] = '\0';
    container->enabled = 1;
    EXPECT_EQ(Resolve("x.txt", &out), 0);  // no container
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(glintmaze_test::FileExists(log));
}

TEST_F(ResourceContainers, DamagedMembersCountAsNotFoundAndLeaveNoTemporaryFile) {
    const std::string data = Words(5000);
    const std::string stored = PackLzo1(data);
    // The 4-byte prefix shifts the member data, so every field position below is computed from it.
    const std::string prefix = "HDR!";
    // One member: its data right after the prefix, then its directory entry.
    const std::size_t entry = prefix.size() + stored.size();
    // The entry holds a length byte and the 5-byte name x.txt, then the 32-bit offset and size.
    const std::size_t offsetField = entry + 1 + 5;
    const std::size_t sizeField = offsetField + 4;
    const std::string good = BuildContainer({{"x.txt", stored}}, false, prefix);
    // The same member, with its offset counted from the end.
    const std::string goodFromEnd = BuildContainer({{"x.txt", stored}}, true, prefix);
    const auto size = static_cast<std::uint32_t>(good.size());

    struct Case {
        const char* what;
        bool fromEnd;
        std::size_t at;  // 32-bit field to patch, or 0 for none
        std::uint32_t value;
        std::size_t streamByte;  // byte of the LZO stream to spoil, or 0
    };
    // Offsets outside the file, stored sizes that overrun or cut the stream, a leading length word
    // that disagrees with what the stream unpacks to, and a stream that opens with a match all
    // count as not found.
    const Case cases[] = {
        {"offset past the end", false, offsetField, size, 0},
        {"offset far past the end", false, offsetField, 0x7FFFFFF0u, 0},
        {"negative offset from the start", false, offsetField, static_cast<std::uint32_t>(-4), 0},
        {"offset before the start, from the end", true, offsetField, static_cast<std::uint32_t>(-static_cast<std::int32_t>(size) - 1), 0},
        {"offset from the end past the end", true, offsetField, 2, 0},
        {"stored size past the end", false, sizeField, static_cast<std::uint32_t>(stored.size() + 100), 0},
        {"stored size huge", false, sizeField, 0x7FFFFFFFu, 0},
        {"stored size negative", false, sizeField, 0xFFFFFFFFu, 0},
        {"stored size 3", false, sizeField, 3, 0},
        {"stored size 0", false, sizeField, 0, 0},
        {"stored size cuts the stream", false, sizeField, static_cast<std::uint32_t>(stored.size() - 3), 0},
        {"length larger than the stream makes", false, prefix.size(), static_cast<std::uint32_t>(data.size() + 1), 0},
        {"length smaller than the stream makes", false, prefix.size(), static_cast<std::uint32_t>(data.size() - 1), 0},
        {"length 4 GB", false, prefix.size(), 0xFFFFFFFFu, 0},
        {"stream starts with a match", false, 0, 0, prefix.size() + 4},
    };
    for (const Case& c : cases) {
        std::string bytes = c.fromEnd ? goodFromEnd : good;
        // prefix.size() is the member's leading length word, and prefix.size() + 4 is the first
        // byte of its stream.
        if (c.at) Patch32(bytes, c.at, c.value);
        if (c.streamByte) bytes[c.streamByte] = '\x10';  // a match as the very first instruction
        Install(bytes);
        std::string out;
        EXPECT_EQ(Resolve("x.txt", &out, "keep"), 0) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(container->enabled, 1) << c.what;
        EXPECT_EQ(container->extractedPath[0], '\0') << c.what;
        EXPECT_TRUE(Extractions().empty()) << c.what;
    }
    // The undamaged container works, both ways.
    for (const std::string& bytes : {good, goodFromEnd}) {
        Install(bytes);
        std::string out;
        ASSERT_EQ(Resolve("x.txt", &out), 1);
        EXPECT_TRUE(ReadFile(out) == data);
    }
}

TEST_F(ResourceContainers, TruncatedAndSpoiledContainersNeverCrash) {
    const std::string a = Words(700);
    const std::string b = RandomText(300, 9, 256);
    const std::string good = BuildContainer({{"a.txt", PackLzo1(a)}, {"b.bin", PackPlain(b)}}, true);
    auto check = [&](const std::string& bytes, const std::string& what) {
        // A fresh record each time, so destroying the previous one deletes its extraction.
        container = std::make_unique<ResourceContainer>();
        Install(bytes);
        for (const auto& [name, content] : {std::pair<const char*, const std::string*>{"a.txt", &a}, {"b.bin", &b}}) {
            std::string out;
            if (Resolve(name, &out) == 1) {
                // Whatever was spoiled, a member that is found has its full length.
                EXPECT_EQ(ReadFile(out).size(), content->size()) << what;
            } else {
                EXPECT_TRUE(Extractions().empty()) << what;
            }
        }
    };
    // Every prefix of the container, the empty one included, then every byte flipped by each of
    // three masks.
    for (std::size_t cut = 0; cut < good.size(); ++cut) check(good.substr(0, cut), "cut at " + std::to_string(cut));
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const char x : {'\xFF', '\x01', '\x80'}) {
            std::string spoiled = good;
            spoiled[at] = static_cast<char>(spoiled[at] ^ x);
            check(spoiled, "byte " + std::to_string(at));
        }
    }
}

TEST_F(ResourceContainers, TemporaryFilesAreCreatedSafelyOrNotAtAll) {
    const std::string container1 = BuildContainer({{"t.txt", PackPlain("secret")}}, false);
    Install(container1);
    std::string out;
    ASSERT_EQ(Resolve("t.txt", &out), 1);
    const std::string temporary = out;
    // The miss deletes the extraction, so the next lookup for t.txt uses the same temporary name
    // again.
    ASSERT_EQ(Resolve("missing", &out), 0);

    // A symbolic link planted under the temporary name is replaced, never followed.
    const std::string victim = TempDir() + "victim.txt";
    WriteFile(victim, "untouched");
    // A link placed at the exact name the next extraction will use, pointing at a file elsewhere.
    ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);
    ASSERT_EQ(Resolve("t.txt", &out), 1);
    EXPECT_EQ(ReadFile(victim), "untouched");
    struct stat st {};
    // lstat reports the link itself, so a regular file here shows that the link is gone.
    ASSERT_EQ(::lstat(temporary.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(temporary), "secret");
    ASSERT_EQ(Resolve("missing", &out), 0);

    // A folder in the way: the file cannot be created, so the answer is 0.
    ASSERT_EQ(::mkdir(temporary.c_str(), 0700), 0);
    // Creating the file fails on the folder, so the lookup counts as not found and the out path is
    // emptied.
    EXPECT_EQ(Resolve("t.txt", &out, "keep"), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(container->extractedPath[0], '\0');
    ASSERT_EQ(::rmdir(temporary.c_str()), 0);

    // An out buffer too small for the temporary name.
    char small[16] = "keep";
    EXPECT_EQ(ResolveResourcePath(container.get(), "t.txt", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // Nothing is extracted when the name cannot be returned.
    EXPECT_TRUE(Extractions().empty());

    // A temporary folder that does not exist, and one whose path is too long.
    const std::string saved = std::getenv("TMPDIR");
    std::string longDir = TempDir();
    // Four nested folders of 250 letters each make a path of more than 1000 characters.
    for (int i = 0; i < 4; ++i) {
        longDir += std::string(250, static_cast<char>('k' + i)) + "/";
        ASSERT_EQ(::mkdir(longDir.c_str(), 0700), 0);
    }
    for (const std::string& dir : {TempDir() + "no/such/folder/", longDir}) {
        // The temporary folder is taken from TMPDIR, which is restored after each case.
        setenv("TMPDIR", dir.c_str(), 1);
        EXPECT_EQ(Resolve("t.txt", &out, "keep"), 0);
        EXPECT_EQ(out, "");
        setenv("TMPDIR", saved.c_str(), 1);
    }
    // Removing the first long folder removes the whole nest.
    std::filesystem::remove_all(TempDir() + std::string(250, 'k'));
    EXPECT_TRUE(Extractions().empty());
}

TEST_F(ResourceContainers, NamesMayBeResolvedInPlace) {
    Install(BuildContainer({{"title.png", PackLzo1("picture")}}, false));
    char buffer[256] = "data/sub/Title.png";
    // The same buffer is both the name and the out path, and the extraction's path overwrites the
    // name.
    ASSERT_EQ(ResolveResourcePath(container.get(), buffer, buffer, sizeof buffer), 1);
    EXPECT_EQ(ReadFile(buffer), "picture");
    // An ordinary file in place keeps its name.
    WriteFile(TempDir() + "own.txt", "o");
    std::strcpy(buffer, (TempDir() + "own.txt").c_str());
    ASSERT_EQ(ResolveResourcePath(container.get(), buffer, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), TempDir() + "own.txt");
}

TEST_F(ResourceContainers, WithoutAContainerOnlyOrdinaryFilesAreFound) {
    WriteFile(TempDir() + "own.txt", "o");
    char buffer[256] = "keep";
    // A null container still answers for ordinary files.
    EXPECT_EQ(ResolveResourcePath(nullptr, (TempDir() + "own.txt").c_str(), buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), TempDir() + "own.txt");
    std::strcpy(buffer, "keep");
    // Without a container, a missing name leaves the out path untouched.
    EXPECT_EQ(ResolveResourcePath(nullptr, "missing.txt", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    // No name: out path emptied.
    EXPECT_EQ(ResolveResourcePath(container.get(), nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(ResolveResourcePath(container.get(), "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // A name longer than the out buffer cannot be answered.
    char tiny[8] = "keep";
    // The loose file exists, but its path does not fit in 8 bytes, so the answer is 0 and the out
    // path is emptied.
    EXPECT_EQ(ResolveResourcePath(container.get(), (TempDir() + "own.txt").c_str(), tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
}

TEST_F(ResourceContainers, SettingTheContainersResetsBothRecords) {
    auto general = std::make_unique<ResourceContainer>();
    auto movie = std::make_unique<ResourceContainer>();
    runtime.generalContainer = general.get();
    runtime.movieContainer = movie.get();
    const std::string pak = TempDir() + "both.pak";
    WriteFile(pak, BuildContainer({{"m.txt", PackPlain("m")}}, false));
    // Points both records that runtime holds at the same container.
    SetResourceContainers(pak.c_str(), pak.c_str());
    char outGeneral[256], outMovie[256];
    ASSERT_EQ(ResolveResourcePath(general.get(), "m.txt", outGeneral, sizeof outGeneral), 1);
    ASSERT_EQ(ResolveResourcePath(movie.get(), "M.TXT", outMovie, sizeof outMovie), 1);
    // Both records are disabled so the reset below can be seen to enable them.
    general->enabled = movie->enabled = 0;

    // kResourcePathSize characters leave no room for the terminator.
    const std::string tooLong(kResourcePathSize, 'p');
    SetResourceContainers("", tooLong.c_str());
    // Resetting deletes both records' extractions.
    EXPECT_FALSE(FileExists(outGeneral));
    EXPECT_FALSE(FileExists(outMovie));
    EXPECT_EQ(general->enabled, 1);
    EXPECT_EQ(movie->enabled, 1);
    // Both records lose their path; the too-long movie path is not kept even in part.
    EXPECT_STREQ(general->containerPath, "");
    EXPECT_STREQ(movie->containerPath, "");
    EXPECT_STREQ(general->extractedPath, "");
    EXPECT_STREQ(movie->extractedPath, "");

    // Start-up points both at the program's folder: they disable themselves.
    SetResourceContainers(TempDir().c_str(), TempDir().c_str());
    EXPECT_STREQ(general->containerPath, TempDir().c_str());
    char out[256] = "keep";
    // A folder used as container disables the record on its first lookup and keeps the out path.
    EXPECT_EQ(ResolveResourcePath(general.get(), "nothing.bmp", out, sizeof out), 0);
    EXPECT_EQ(general->enabled, 0);
    EXPECT_STREQ(out, "keep");

    // Missing records are skipped.
    runtime.generalContainer = nullptr;
    runtime.movieContainer = nullptr;
    // With both records null, the call must simply return.
    SetResourceContainers(pak.c_str(), pak.c_str());
}

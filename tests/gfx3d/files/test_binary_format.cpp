// The binary object format: bytes written against bytes assembled from the layout,
// files assembled from the layout read field by field, and hostile files.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx3d/normal_table.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_load_allowance.h"
#include "tests/gfx3d/files/object_file_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using objfile_test::Bytes;
using objfile_test::Dir;
using objfile_test::ErrorLog;
using objfile_test::Write;

const float kOffset0[3] = {0.0f, 12.5f, -3.0f};
const float kScale0[3] = {0.25f, 0.5f, 1.0f};
const float kOffset1[3] = {1.0f, 2.0f, 3.0f};
const float kScale1[3] = {2.0f, 4.0f, 8.0f};

PackedVertex Packed(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t n, std::uint8_t c) {
    PackedVertex p;
    p.qx = x;
    p.qy = y;
    p.qz = z;
    p.normalIndex = n;
    p.colourIndex = c;
    // Never stored: the file has no place for them.
    p.tangentIndex = 9;
    p.bitangentIndex = 9;
    return p;
}

// Two frames of different lengths: a strip start and three vertices, then two vertices.
void FillMesh(MeshObject& mesh) {
    mesh.colours.Append(GroupStrip);
    mesh.colours.Append(0x00336699u);
    mesh.colours.Append(NoColour);
    const float u[4] = {0, 0.25f, 0.5f, 1}, v[4] = {1, 0.75f, -0.5f, 2};
    for (int i = 0; i < 4; ++i) {
        mesh.u.Append(u[i]);
        mesh.v.Append(v[i]);
    }
    mesh.frames.Reserve(2);
    mesh.frames.count = 2;
    MeshFrame& a = mesh.frames[0];
    MeshFrame& b = mesh.frames[1];
    for (int k = 0; k < 3; ++k) {
        a.offset[k] = kOffset0[k];
        a.scale[k] = kScale0[k];
        b.offset[k] = kOffset1[k];
        b.scale[k] = kScale1[k];
    }
    a.packed.Append(Packed(0, 0, 0, 0, 0));
    a.packed.Append(Packed(1, 2, 3, 5, 1));
    a.packed.Append(Packed(255, 128, 7, 161, 1));
    a.packed.Append(Packed(9, 8, 7, 6, 2));
    b.packed.Append(Packed(4, 5, 6, 7, 1));
    b.packed.Append(Packed(200, 100, 50, 25, 2));
}

// The same mesh as the layout tables spell it.
std::string AssembledFile() {
    Bytes b;
    b.Header(2, 3, 4);
    b.U32(0xFFFFFFFEu).U32(0x00336699u).U32(0xFFFFFFFCu);
    b.F32(0).F32(1).F32(0.25f).F32(0.75f).F32(0.5f).F32(-0.5f).F32(1).F32(2);
    b.Frame(4, kOffset0, kScale0);
    b.Vertex(0, 0, 0, 0, 0).Vertex(1, 2, 3, 5, 1).Vertex(255, 128, 7, 161, 1).Vertex(9, 8, 7, 6, 2);
    b.Frame(2, kOffset1, kScale1);
    b.Vertex(4, 5, 6, 7, 1).Vertex(200, 100, 50, 25, 2);
    return b.str();
}

TEST(BinaryFormat, WriterLaysOutEveryField) {
    MeshObject mesh;
    FillMesh(mesh);
    const std::string path = Dir() + "mesh.ddd";
    ASSERT_TRUE(WriteDddFile(mesh, path.c_str()));
    const std::string expected = AssembledFile();
    EXPECT_EQ(expected.size(), 24u + 4 * 3 + 8 * 4 + (28 + 5 * 4) + (28 + 5 * 2));
    EXPECT_EQ(glintmaze_test::ReadFile(path), expected);
}

TEST(BinaryFormat, EmptyMeshIsTheHeaderAlone) {
    MeshObject mesh;
    const std::string path = Dir() + "empty.ddd";
    ASSERT_TRUE(WriteDddFile(mesh, path.c_str()));
    EXPECT_EQ(glintmaze_test::ReadFile(path), Bytes().Header(0, 0, 0).str());
    MeshObject back;
    back.colours.Append(1);
    EXPECT_TRUE(ReadDddFile(back, path.c_str(), false));
    EXPECT_EQ(back.frames.count, 0);
    EXPECT_EQ(back.colours.count, 0);
    EXPECT_EQ(back.u.count, 0);
    EXPECT_EQ(ErrorLog(), "");
}

TEST(BinaryFormat, ReaderFillsEveryFieldOfAnAssembledFile) {
    const std::string path = Write("assembled.ddd", AssembledFile());
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), false));
    EXPECT_EQ(mesh.normalsComputed, 1u);
    ASSERT_EQ(mesh.colours.count, 3);
    EXPECT_EQ(mesh.colours[0], GroupStrip);
    EXPECT_EQ(mesh.colours[1], 0x00336699u);
    EXPECT_EQ(mesh.colours[2], NoColour);
    ASSERT_EQ(mesh.u.count, 4);
    ASSERT_EQ(mesh.v.count, 4);
    EXPECT_EQ(mesh.u[1], 0.25f);
    EXPECT_EQ(mesh.v[2], -0.5f);
    // The loaded tables grow by the engine's usual rule.
    EXPECT_EQ(mesh.colours.growthStep, 128);
    EXPECT_EQ(mesh.colours.initialCapacity, 512);
    ASSERT_EQ(mesh.frames.count, 2);
    MeshObject expected;
    FillMesh(expected);
    for (int f = 0; f < 2; ++f) {
        const MeshFrame& got = mesh.frames[f];
        const MeshFrame& want = expected.frames[f];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.offset[k], want.offset[k]);
            EXPECT_EQ(got.scale[k], want.scale[k]);
        }
        ASSERT_EQ(got.packed.count, want.packed.count);
        for (int i = 0; i < got.packed.count; ++i) {
            EXPECT_EQ(got.packed[i].qx, want.packed[i].qx);
            EXPECT_EQ(got.packed[i].qy, want.packed[i].qy);
            EXPECT_EQ(got.packed[i].qz, want.packed[i].qz);
            EXPECT_EQ(got.packed[i].normalIndex, want.packed[i].normalIndex);
            EXPECT_EQ(got.packed[i].colourIndex, want.packed[i].colourIndex);
            EXPECT_EQ(got.packed[i].tangentIndex, 0);
            EXPECT_EQ(got.packed[i].bitangentIndex, 0);
        }
        EXPECT_EQ(got.build.count, 0);
    }
}

TEST(BinaryFormat, RebuiltBuildListsUnpackEveryVertex) {
    const std::string path = Write("assembled.ddd", AssembledFile());
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), true));
    const MeshFrame& a = mesh.frames[0];
    ASSERT_EQ(a.build.count, 4);
    const RenderVertex& r = a.build[2];  // q (255, 128, 7), normal 161, colour 1
    EXPECT_FLOAT_EQ(r.position[0], (255 - 0.0f) * 0.25f);
    EXPECT_FLOAT_EQ(r.position[1], (128 - 12.5f) * 0.5f);
    EXPECT_FLOAT_EQ(r.position[2], (7 + 3.0f) * 1.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.normal[k], NormalTable[161][k]);
        EXPECT_EQ(r.tangent[k], NormalTable[0][k]);
    }
    EXPECT_EQ(r.colour, 0x00336699u);
    EXPECT_FLOAT_EQ(r.red, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(r.blue, 0x33 / 255.0f);
    EXPECT_EQ(r.u, 0.5f);
    EXPECT_EQ(r.v, 0.5f);  // stored -0.5, negated
    // NoColour draws white.
    EXPECT_EQ(a.build[3].colour, NoColour);
    EXPECT_EQ(a.build[3].red, 1.0f);
    EXPECT_EQ(a.build[3].green, 1.0f);
    // The second frame's two vertices use pairs 0 and 1.
    ASSERT_EQ(mesh.frames[1].build.count, 2);
    EXPECT_EQ(mesh.frames[1].build[1].u, 0.25f);
}

TEST(BinaryFormat, WriteReadWriteGivesTheSameBytes) {
    const std::string first = Write("first.ddd", AssembledFile());
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, first.c_str(), false));
    const std::string second = Dir() + "second.ddd";
    ASSERT_TRUE(WriteDddFile(mesh, second.c_str()));
    EXPECT_EQ(glintmaze_test::ReadFile(second), glintmaze_test::ReadFile(first));
}

TEST(BinaryFormat, VersionMustBeExactly102) {
    const std::uint64_t bits = 0x3FF051EB851EB852ull;
    for (const std::uint64_t wrong : {bits - 1, bits + 1, std::uint64_t{0x3FF0000000000000ull}}) {
        std::string file = Bytes().Header(0, 0, 0).str();
        for (int i = 0; i < 8; ++i) file[4 + i] = static_cast<char>(wrong >> (8 * i));
        const std::string path = Write("version.ddd", file);
        std::remove((Dir() + "ErrorLog.txt").c_str());
        MeshObject mesh;
        EXPECT_FALSE(ReadDddFile(mesh, path.c_str(), false));
        EXPECT_EQ(ErrorLog(), "Wrong .ddd version.\r\n# read error\r\n" + path + "\r\n");
    }
}

// A file that is refused: the mesh passed in ends empty and the log holds `lines`.
void ExpectRefused(const std::string& bytes, const std::string& lines) {
    const std::string path = Write("refused.ddd", bytes);
    std::remove((Dir() + "ErrorLog.txt").c_str());
    MeshObject mesh;
    FillMesh(mesh);
    EXPECT_FALSE(ReadDddFile(mesh, path.c_str(), false));
    EXPECT_EQ(mesh.frames.count, 0);
    EXPECT_EQ(mesh.colours.count, 0);
    EXPECT_EQ(mesh.u.count, 0);
    EXPECT_EQ(ErrorLog(), lines + path + "\r\n");
}

const std::string kReadError = "# read error\r\n";
const std::string kWrongVersion = "Wrong .ddd version.\r\n# read error\r\n";
const std::string kTooLarge = std::string(kObjectTooLargeMessage) + "\r\n# malloc error\r\n";

struct RefusedCase {
    const char* what;
    std::string bytes;
    std::string lines;
};

TEST(BinaryFormat, FilesCutShortInTheMagicTheVersionOrTheVerticesAreRefused) {
    const std::string whole = AssembledFile();
    Bytes secondFrameCut;  // its vertex count is the first frame's, whose records it lacks
    secondFrameCut.Header(2, 1, 0).U32(0xFF).Frame(1, kOffset0, kScale0).Vertex(1, 2, 3, 4, 0);
    const std::vector<RefusedCase> cases = {
        {"fewer than 4 bytes: the text reader refuses", whole.substr(0, 3), kReadError},
        {"the magic alone", whole.substr(0, 4), kWrongVersion},
        {"cut inside the version", whole.substr(0, 9), kWrongVersion},
        {"cut inside the first frame's header", whole.substr(0, 80), kReadError},
        {"cut inside the vertex records", whole.substr(0, whole.size() - 3), kReadError},
        {"a later frame's vertex count is the one before", secondFrameCut.str(), kReadError},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, c.lines);
    }
}

TEST(BinaryFormat, FileCutShortBeforeTheVertexRecordsLoadsAsFarAsItGoes) {
    const std::string whole = AssembledFile();
    struct Case {
        const char* what;
        std::size_t length;
        std::int32_t frames, colours, pairs;
    };
    // Counts that could not be read are 0; frames whose vertex count could not be read
    // keep the one before (0 for the first), so they hold no vertices.
    const Case cases[] = {
        {"cut before the frame count", 12, 0, 0, 0},
        {"cut inside the colour count: its low bytes are there", 18, 2, 3, 0},
        {"cut inside the texture pairs", 50, 2, 3, 4},
        {"cut before the first frame's vertex count", 68, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("short.ddd", whole.substr(0, c.length));
        std::remove((Dir() + "ErrorLog.txt").c_str());
        MeshObject mesh;
        ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), false));
        EXPECT_EQ(mesh.frames.count, c.frames);
        EXPECT_EQ(mesh.colours.count, c.colours);
        EXPECT_EQ(mesh.u.count, c.pairs);
        EXPECT_EQ(mesh.v.count, c.pairs);
        for (int f = 0; f < mesh.frames.count; ++f) EXPECT_EQ(mesh.frames[f].packed.count, 0);
        EXPECT_EQ(mesh.normalsComputed, 1u);
        EXPECT_EQ(ErrorLog(), "");
    }
}

TEST(BinaryFormat, FieldsCutShortKeepWhatTheyHeldBefore) {
    // Six bytes of colours: entry 0 whole, two bytes of entry 1 over the bytes of
    // entry 0, entry 2 none of its own; no texture pair was ever read.
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, Write("cut.ddd", AssembledFile().substr(0, 30)).c_str(), false));
    ASSERT_EQ(mesh.colours.count, 3);
    EXPECT_EQ(mesh.colours[0], 0xFFFFFFFEu);
    EXPECT_EQ(mesh.colours[1], 0xFFFF6699u);
    EXPECT_EQ(mesh.colours[2], 0xFFFF6699u);
    ASSERT_EQ(mesh.u.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.u[i], 0.0f);
        EXPECT_EQ(mesh.v[i], 0.0f);
    }

    // Fourteen bytes of pairs: pair 0 whole, u of pair 1 whole, two bytes of its v over
    // the bytes of 1.0 (0.75 and 1.0 share them); pairs 2 and 3 repeat the last values.
    ASSERT_TRUE(ReadDddFile(mesh, Write("pairs.ddd", AssembledFile().substr(0, 50)).c_str(), false));
    ASSERT_EQ(mesh.u.count, 4);
    const float u[4] = {0, 0.25f, 0.25f, 0.25f}, v[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.u[i], u[i]) << i;
        EXPECT_EQ(mesh.v[i], v[i]) << i;
    }

    // An empty frame whose header ends inside the offsets, after a whole frame: the
    // second frame's offset x is its own, the rest are the first frame's.
    Bytes b;
    b.Header(2, 0, 0).Frame(0, kOffset0, kScale0).I32(0).F32(42.0f);
    ASSERT_TRUE(ReadDddFile(mesh, Write("head.ddd", b.str()).c_str(), false));
    ASSERT_EQ(mesh.frames.count, 2);
    const MeshFrame& second = mesh.frames[1];
    EXPECT_EQ(second.offset[0], 42.0f);
    EXPECT_EQ(second.offset[1], kOffset0[1]);
    EXPECT_EQ(second.offset[2], kOffset0[2]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(second.scale[k], kScale0[k]);
    EXPECT_EQ(ErrorLog(), "");
}

TEST(BinaryFormat, CountsNoObjectMayHoldAreRefusedAndNegativeOnesAreReadErrors) {
    Bytes bigFrame;
    bigFrame.Header(1, 0, 0).Frame(0x40000000, kOffset0, kScale0).Vertex(1, 2, 3, 4, 5);
    const std::vector<RefusedCase> cases = {
        {"2^31 - 1 colours", Bytes().Header(0, 0x7FFFFFFF, 0).str(), kTooLarge},
        {"2^28 texture pairs", Bytes().Header(0, 0, 0x10000000).str(), kTooLarge},
        {"2^31 - 1 frames", Bytes().Header(0x7FFFFFFF, 0, 0).str(), kTooLarge},
        {"2^30 vertices", bigFrame.str(), kTooLarge},
        // Three bytes of a frame count: 2^24 - 1 frames.
        {"a frame count cut short", Bytes().Header(0, 0, 0).str().substr(0, 12) + "\xFF\xFF\xFF", kTooLarge},
        {"a negative count", Bytes().Header(-1, 0, 0).str(), kReadError},
        {"a negative vertex count", Bytes().Header(1, 0, 0).Frame(-2, kOffset0, kScale0).str(), kReadError},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, c.lines);
    }
    // A count far past the file but below the ceiling is a file cut short.
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, Write("many.ddd", Bytes().Header(0, 1000000, 0).str()).c_str(), false));
    EXPECT_EQ(mesh.colours.count, 1000000);
    EXPECT_EQ(mesh.colours[999999], 0u);
}

TEST(BinaryFormat, TablesAreReservedForExactlyTheirCounts) {
    // 100,000 empty frames take a frame each and nothing more: no vertex list is made.
    Bytes b;
    b.Header(100000, 1, 0).U32(0xFF);
    for (int f = 0; f < 100000; ++f) b.Frame(0, kOffset1, kScale1);
    MeshObject mesh;
    ASSERT_TRUE(ReadDddFile(mesh, Write("empty-frames.ddd", b.str()).c_str(), false));
    EXPECT_EQ(mesh.frames.count, 100000);
    EXPECT_EQ(mesh.frames.capacity, 100000);
    EXPECT_EQ(mesh.colours.capacity, 1);
    std::int64_t places = 0;
    for (int f = 0; f < mesh.frames.count; ++f)
        places += mesh.frames[f].packed.capacity + mesh.frames[f].build.capacity + mesh.frames[f].triangles.capacity;
    EXPECT_EQ(places, 0);
    EXPECT_EQ(mesh.frames[99999].scale[2], kScale1[2]);

    ASSERT_TRUE(ReadDddFile(mesh, Write("assembled.ddd", AssembledFile()).c_str(), true));
    EXPECT_EQ(mesh.colours.capacity, 3);
    EXPECT_EQ(mesh.u.capacity, 4);
    EXPECT_EQ(mesh.v.capacity, 4);
    EXPECT_EQ(mesh.frames.capacity, 2);
    EXPECT_EQ(mesh.frames[0].packed.capacity, 4);
    EXPECT_EQ(mesh.frames[1].packed.capacity, 2);
    EXPECT_EQ(mesh.frames[1].build.capacity, 2);
}

TEST(BinaryFormat, AnAllowanceIsChargedOnlyForObjectsThatLoad) {
    const std::string good = Write("assembled.ddd", AssembledFile());
    const std::string big = Write("big.ddd", Bytes().Header(0, 0x7FFFFFFF, 0).str());
    LoadAllowance allowance;
    MeshObject mesh;
    EXPECT_FALSE(ReadDddFile(mesh, big.c_str(), false, allowance));
    EXPECT_EQ(allowance.Left(), kMaxLoadedObjectBytes);
    ASSERT_TRUE(ReadDddFile(mesh, good.c_str(), false, allowance));
    const std::uint64_t one = kMaxLoadedObjectBytes - allowance.Left();
    EXPECT_GT(one, 0u);
    // What is left after the first holds no second copy.
    LoadAllowance tight(one + one / 2);
    ASSERT_TRUE(ReadDddFile(mesh, good.c_str(), false, tight));
    std::remove((Dir() + "ErrorLog.txt").c_str());
    EXPECT_FALSE(ReadDddFile(mesh, good.c_str(), false, tight));
    EXPECT_EQ(ErrorLog(), kTooLarge + good + "\r\n");
    EXPECT_EQ(tight.Left(), one / 2);
}

TEST(BinaryFormat, IndicesOutsideTheirTablesUnpackSafely) {
    Bytes b;
    b.Header(1, 1, 1).U32(GroupList).F32(0.5f).F32(0.5f);
    b.Frame(4, kOffset1, kScale1);
    // A list start, then vertices with colour index 7 (of 1), normal 200 (of 162).
    b.Vertex(0, 0, 0, 0, 0).Vertex(1, 1, 1, 200, 7).Vertex(2, 2, 2, 255, 7).Vertex(3, 3, 3, 162, 7);
    MeshObjectX mesh;
    ASSERT_TRUE(ReadDddFile(mesh, Write("indices.ddd", b.str()).c_str(), false));
    mesh.Compile();
    ASSERT_EQ(mesh.frames[0].triangles.count, 3);
    for (int i = 0; i < 3; ++i) {
        const RenderVertex& r = mesh.frames[0].triangles[i];
        EXPECT_EQ(r.red, 1.0f);
        EXPECT_EQ(r.green, 1.0f);
        EXPECT_EQ(r.blue, 1.0f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.normal[k], NormalTable[0][k]);
        // Only pair 0 exists: vertices 1 to 3 read 0.
        EXPECT_EQ(r.u, 0.0f);
        EXPECT_EQ(r.v, 0.0f);
    }
}

TEST(BinaryFormat, DeviceWithoutEndIsNoFile) {
    // A device never opens as a file, so its endless bytes are never read.
    MeshObject mesh;
    EXPECT_FALSE(ReadDddFile(mesh, "/dev/zero", false));
    EXPECT_EQ(ErrorLog(), "");
}

TEST(BinaryFormat, MissingFileLogsNothingAndEmptiesTheMesh) {
    MeshObject mesh;
    FillMesh(mesh);
    EXPECT_FALSE(ReadDddFile(mesh, (Dir() + "nothing.ddd").c_str(), false));
    EXPECT_EQ(mesh.frames.count, 0);
    EXPECT_EQ(mesh.colours.count, 0);
    EXPECT_EQ(ErrorLog(), "");
}

TEST(BinaryFormat, NamesLongerThanTheBufferAreRefused) {
    // A name of `length` bytes that the system could open: "./" steps, then the file.
    auto NameOf = [](std::size_t length) {
        std::string name = Dir();
        const std::size_t pad = length - name.size() - 8;
        for (std::size_t i = 0; i < pad / 2; ++i) name += "./";
        if (pad % 2 == 1) name += "/";
        return name + "long.ddd";
    };
    MeshObject mesh;
    FillMesh(mesh);
    const std::string tooLong = NameOf(1024);
    ASSERT_EQ(tooLong.size(), 1024u);
    EXPECT_FALSE(WriteDddFile(mesh, tooLong.c_str()));
    EXPECT_FALSE(glintmaze_test::FileExists(Dir() + "long.ddd"));
    const std::string fits = NameOf(1023);
    ASSERT_EQ(fits.size(), 1023u);
    EXPECT_TRUE(WriteDddFile(mesh, fits.c_str()));
    EXPECT_TRUE(glintmaze_test::FileExists(Dir() + "long.ddd"));
    EXPECT_TRUE(ReadDddFile(mesh, fits.c_str(), false));
    EXPECT_FALSE(ReadDddFile(mesh, tooLong.c_str(), false));
    EXPECT_EQ(ErrorLog(), "");
}

TEST(BinaryFormat, FailedWriteKeepsTheOldFile) {
    MeshObject mesh;
    FillMesh(mesh);
    EXPECT_FALSE(WriteDddFile(mesh, (Dir() + "no/such/folder/x.ddd").c_str()));
    // A folder in the target's place cannot be replaced: it stays, and nothing is left beside it.
    const std::string target = Dir() + "taken.ddd";
    ASSERT_EQ(glintmaze_test::RunCommand("mkdir '" + target + "' && echo ok"), "ok\n");
    EXPECT_FALSE(WriteDddFile(mesh, target.c_str()));
    EXPECT_EQ(glintmaze_test::RunCommand("ls -A '" + Dir() + "'"), "taken.ddd\n");
    // An existing file is replaced whole.
    const std::string old = Write("old.ddd", std::string(1000, 'x'));
    ASSERT_TRUE(WriteDddFile(mesh, old.c_str()));
    EXPECT_EQ(glintmaze_test::ReadFile(old), AssembledFile());
}

// True in the process RunAloneInFreshProcess starts.
bool InFreshProcess() { return std::getenv("GLINTMAZE_TEST_FRESH_PROCESS") != nullptr; }

// Runs the current test again, alone, in a fresh process of this test program, and
// answers its exit status: the heap as a program starts with it, not as the tests
// before have left it.
int RunAloneInFreshProcess() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string program = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> variables{"GLINTMAZE_TEST_FRESH_PROCESS=1"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) variables.push_back(*e);  // no sharding: the one test runs
    std::vector<char*> argv{program.data(), filter.data(), nullptr}, envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A strip of `vertices` vertices (a strip start, then white ones) and `pairs` texture
// pairs, one frame, written a few kilobytes at a time: a large block freed before a
// test measures would make the C library's own thresholds grow and hide the fault.
std::string WriteLargeStrip(const std::string& name, int vertices, int pairs) {
    constexpr int kChunk = 1000;
    const float offset[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    const std::string path = Dir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    const auto put = [f](const Bytes& b) { std::fwrite(b.str().data(), 1, b.size(), f); };
    put(Bytes().Header(1, 2, pairs).U32(0xFFFFFFFEu).U32(0x00FFFFFFu));
    for (int i = 0; i < pairs; i += kChunk) {
        Bytes chunk;
        for (int k = i; k < std::min(i + kChunk, pairs); ++k)
            chunk.F32(static_cast<float>(k)).F32(-static_cast<float>(k));
        put(chunk);
    }
    put(Bytes().Frame(vertices, offset, scale));
    for (int i = 0; i < vertices; i += kChunk) {
        Bytes chunk;
        for (int k = i; k < std::min(i + kChunk, vertices); ++k)
            chunk.Vertex(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 7,
                         static_cast<std::uint8_t>(k % 162), k == 0 ? 0 : 1);
        put(chunk);
    }
    EXPECT_EQ(std::fclose(f), 0);
    return path;
}

// Minor page faults of one read of `path` into `mesh`.
long FaultsOfARead(MeshObject& mesh, const std::string& path, bool keepBuildLists) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_TRUE(ReadDddFile(mesh, path.c_str(), keepBuildLists));
    getrusage(RUSAGE_SELF, &after);
    return after.ru_minflt - before.ru_minflt;
}

// A second load of a 1 MB object into the same mesh finds the pages of its tables still
// in memory instead of faulting in some 260 of them afresh, as it did when the heap
// gave them back on every load. Measured in a fresh process. Under AddressSanitizer
// the sanitizer's allocator, not the program's, serves the tables.
TEST(BinaryFormat, ReloadingALargeObjectFaultsInHardlyAPage) {
    if (!InFreshProcess()) {
        EXPECT_EQ(RunAloneInFreshProcess(), 0);
        return;
    }
    constexpr int kVertices = 80000;
    const std::string path = WriteLargeStrip("large.ddd", kVertices, kVertices);
    MeshObject loaded;
    ASSERT_TRUE(ReadDddFile(loaded, path.c_str(), false));
    const long faults = FaultsOfARead(loaded, path, false);
    ASSERT_EQ(loaded.frames[0].packed.count, kVertices);
    if (!GLINTMAZE_TEST_UNDER_ASAN) {
        EXPECT_LT(faults, 16);
    }
}

// Tables of 4 MB and more are blocks mapped on their own, which the heap gives back
// whole when they are freed: a reload into the same mesh keeps them instead, where
// they hold the new object (a somewhat smaller one too). Freed and made again, they
// faulted in every page afresh at each reload: 2,150 for the 4.4 MB texture tables,
// 1,719 for the 7 MB build list of a 1 MB object.
TEST(BinaryFormat, ReloadingTablesOf4MbAndMoreFaultsInHardlyAPage) {
    if (!InFreshProcess()) {
        EXPECT_EQ(RunAloneInFreshProcess(), 0);
        return;
    }
    struct Case {
        const char* what;
        int vertices, pairs;  // of the object loaded first
        int nextVertices, nextPairs;
        bool keepBuildLists;
    };
    const Case cases[] = {
        {"u and v tables of 4.4 MB each, the same object again", 100000, 1100000, 100000, 1100000, false},
        {"a build list of 7 MB, the same object again", 80000, 80000, 80000, 80000, true},
        {"a smaller object in the larger one's tables", 100000, 1100000, 60000, 600000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = WriteLargeStrip("first.ddd", c.vertices, c.pairs);
        const std::string next = WriteLargeStrip("next.ddd", c.nextVertices, c.nextPairs);
        MeshObject mesh;
        ASSERT_TRUE(ReadDddFile(mesh, first.c_str(), c.keepBuildLists));
        const long faults = FaultsOfARead(mesh, next, c.keepBuildLists);
        ASSERT_EQ(mesh.frames.count, 1);
        EXPECT_EQ(mesh.frames[0].packed.count, c.nextVertices);
        EXPECT_EQ(mesh.frames[0].build.count, c.keepBuildLists ? c.nextVertices : 0);
        ASSERT_EQ(mesh.u.count, c.nextPairs);
        EXPECT_EQ(mesh.v[c.nextPairs - 1], -static_cast<float>(c.nextPairs - 1));
        if (!GLINTMAZE_TEST_UNDER_ASAN) {
            EXPECT_LT(faults, 16);
        }
    }
}

// A mesh that held a large object and reads a small one gives the large tables back:
// it holds no storage for the small object far beyond what that needs. The 4.4 MB u
// and v tables and the 7 MB build list, blocks mapped on their own in a fresh process,
// leave the process; what stays is about what it held before the large object.
TEST(BinaryFormat, ReadingASmallObjectGivesTheLargeTablesBack) {
    if (!InFreshProcess()) {
        EXPECT_EQ(RunAloneInFreshProcess(), 0);
        return;
    }
    const std::string large = WriteLargeStrip("large.ddd", 80000, 1100000);
    const std::string small = Write("assembled.ddd", AssembledFile());
    constexpr std::size_t kMb = std::size_t{1} << 20;
    MeshObject mesh;
    const std::size_t before = glintmaze_test::ResidentBytes();
    ASSERT_TRUE(ReadDddFile(mesh, large.c_str(), true));
    const std::size_t held = glintmaze_test::ResidentBytes();
    ASSERT_TRUE(ReadDddFile(mesh, small.c_str(), true));
    const std::size_t after = glintmaze_test::ResidentBytes();
    EXPECT_EQ(mesh.u.count, 4);
    // The sanitizer holds freed blocks back for a while.
    if (!GLINTMAZE_TEST_UNDER_ASAN) {
        EXPECT_GT(held, before + 14 * kMb);
        EXPECT_LT(after, before + 4 * kMb);
    }
}

// Every field of a mesh that a read can touch, byte by byte (padding left out).
std::string MeshBytes(const MeshObject& mesh) {
    std::string out;
    const auto put = [&out](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    const auto putVertex = [&put](const RenderVertex& r) {
        put(r.position, sizeof r.position);
        put(r.normal, sizeof r.normal);
        put(&r.u, 4);
        put(&r.v, 4);
        put(r.lightVector, sizeof r.lightVector);
        put(r.tangent, sizeof r.tangent);
        put(r.bitangent, sizeof r.bitangent);
        put(&r.colour, 4);
        put(&r.colourIndex, 1);
        put(&r.red, 4);
        put(&r.green, 4);
        put(&r.blue, 4);
    };
    const auto putCount = [&put](std::int32_t n) { put(&n, 4); };
    put(&mesh.normalsComputed, 4);
    putCount(mesh.colours.count);
    for (std::int32_t i = 0; i < mesh.colours.count; ++i) put(&mesh.colours[i], 4);
    putCount(mesh.u.count);
    for (std::int32_t i = 0; i < mesh.u.count; ++i) put(&mesh.u[i], 4);
    putCount(mesh.v.count);
    for (std::int32_t i = 0; i < mesh.v.count; ++i) put(&mesh.v[i], 4);
    putCount(mesh.drawBuffer.count);
    for (std::int32_t i = 0; i < mesh.drawBuffer.count; ++i) putVertex(mesh.drawBuffer[i]);
    putCount(mesh.frames.count);
    for (std::int32_t f = 0; f < mesh.frames.count; ++f) {
        const MeshFrame& frame = mesh.frames[f];
        put(frame.offset, sizeof frame.offset);
        put(frame.scale, sizeof frame.scale);
        put(&frame.radius, 4);
        put(frame.centre, sizeof frame.centre);
        putCount(frame.packed.count);
        for (std::int32_t i = 0; i < frame.packed.count; ++i) put(&frame.packed[i], sizeof(PackedVertex));
        putCount(frame.build.count);
        for (std::int32_t i = 0; i < frame.build.count; ++i) putVertex(frame.build[i]);
        putCount(frame.triangles.count);
        for (std::int32_t i = 0; i < frame.triangles.count; ++i) putVertex(frame.triangles[i]);
    }
    return out;
}

// Three frames of a strip start and six vertices each: more frames, longer lists and
// more table entries than the assembled file's.
std::string ThreeFrameFile() {
    Bytes b;
    b.Header(3, 2, 7).U32(GroupStrip).U32(0x00102030u);
    for (int i = 0; i < 7; ++i) b.F32(0.1f * i).F32(0.2f * i);
    for (int f = 0; f < 3; ++f) {
        b.Frame(7, kOffset1, kScale1);
        b.Vertex(0, 0, 0, 0, 0);
        for (int i = 1; i < 7; ++i)
            b.Vertex(static_cast<std::uint8_t>(10 * i + f), static_cast<std::uint8_t>(3 * i), 9, 5, 1);
    }
    return b.str();
}

// A mesh that held another object, compiled and bounded, reads a file exactly as a new
// mesh does: nothing of the old object shows through the storage it leaves.
TEST(BinaryFormat, AReloadReadsAsIntoANewMesh) {
    const std::string before = Write("three.ddd", ThreeFrameFile());
    const std::string after = Write("assembled.ddd", AssembledFile());
    for (const bool keepBefore : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message() << "build lists kept before " << keepBefore << ", now " << keep);
            MeshObjectX fresh;
            ASSERT_TRUE(ReadDddFile(fresh, after.c_str(), keep));
            MeshObjectX reloaded;
            ASSERT_TRUE(ReadDddFile(reloaded, before.c_str(), keepBefore));
            reloaded.Compile();
            reloaded.ComputeBounds();
            ASSERT_GT(reloaded.frames[2].triangles.count, 0);
            ASSERT_GT(reloaded.frames[2].radius, 0.0f);
            ASSERT_TRUE(ReadDddFile(reloaded, after.c_str(), keep));
            EXPECT_EQ(MeshBytes(reloaded), MeshBytes(fresh));
        }
    }
}

// A read that fails after one that succeeded leaves the mesh empty with its storage
// freed, whatever the reason.
TEST(BinaryFormat, AFailedReloadFreesTheMesh) {
    const std::string good = Write("three.ddd", ThreeFrameFile());
    const std::string whole = AssembledFile();
    std::string wrongVersion = whole;
    wrongVersion[4] ^= 1;
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", Dir() + "nothing.ddd"},
        {"wrong version", Write("version.ddd", wrongVersion)},
        {"cut inside the vertex records", Write("cut.ddd", whole.substr(0, whole.size() - 3))},
        {"neither binary nor text", Write("short.ddd", "ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshObject mesh;
        ASSERT_TRUE(ReadDddFile(mesh, good.c_str(), true));
        EXPECT_FALSE(ReadDddFile(mesh, c.path.c_str(), true));
        EXPECT_EQ(mesh.frames.count, 0);
        EXPECT_EQ(mesh.normalsComputed, 0u);
        EXPECT_EQ(mesh.frames.data, nullptr);
        EXPECT_EQ(mesh.colours.data, nullptr);
        EXPECT_EQ(mesh.u.data, nullptr);
        EXPECT_EQ(mesh.v.data, nullptr);
        EXPECT_EQ(mesh.drawBuffer.data, nullptr);
    }
}

}  // namespace

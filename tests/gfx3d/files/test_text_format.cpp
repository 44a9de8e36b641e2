// The text object format: its tokens, its grammar, and the mesh a model becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "files/file_record.h"
#include "gfx3d/normal_table.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_file_text.h"
#include "tests/gfx3d/files/object_file_support.h"

namespace {

using namespace corvane;
using objfile_test::ErrorLog;
using objfile_test::Write;

// Every number token of the text, read as the reader reads them, up to the end.
std::vector<float> Numbers(const std::string& text, int count) {
    const std::string path = Write("tokens.txt", text);
    FileRecord file;
    EXPECT_TRUE(file.OpenForReading(path.c_str()));
    ObjectFileBytes in(file);
    char buffer[kTokenBufferSize];
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(ReadNumberToken(buffer, in));
    file.Close();
    return out;
}

struct TokenCase {
    const char* what;
    std::string text;
    std::vector<float> expected;
};

TEST(TextTokens, SeparatorsCommentsAndLongRuns) {
    const std::string longDigits = "1.5" + std::string(2000, '0');
    const std::string longComment = "#" + std::string(512, 'A') + " 7\n3";
    const std::string reachComment = "#" + std::string(511, 'A') + "\n5 6";
    const std::vector<TokenCase> cases = {
        {"blanks, tabs, CR LF in any mix", "1\t2\r\n3 \r\n\t4", {1, 2, 3, 4, 0}},
        {"a number directly before a comment keeps its digits", "1.5#note\n2", {1.5f, 2, 0}},
        {"a comment line of its own", "# all words here 9 9\n8", {8, 0}},
        {"exponents and signs", "-2.5e1 +3 .5 7.", {-25, 3, 0.5f, 7}},
        {"a word reads as 0, its leading number counts", "abc 12abc", {0, 12}},
        {"a token longer than the buffer converts from its start", longDigits + " 9", {1.5f, 9}},
        {"a comment without a line feed in reach ends after 512 bytes", longComment, {7, 3, 0}},
        {"a line feed as byte 512 after the sign still ends the comment", reachComment, {5, 6}},
        {"past the float range", "1e39 -1e39 1e-50", {INFINITY, -INFINITY, 0}},
        {"the end of the file gives 0", "", {0, 0}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Numbers(c.text, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(TextTokens, LongTokenIsCutAtTheBufferAndTheRestSkipped) {
    const std::string path = Write("long.txt", std::string(3000, 'x') + " 42");
    FileRecord file;
    ASSERT_TRUE(file.OpenForReading(path.c_str()));
    ObjectFileBytes in(file);
    char buffer[kTokenBufferSize];
    EXPECT_EQ(ReadToken(buffer, in), static_cast<std::int32_t>(kTokenBufferSize) - 1);
    EXPECT_EQ(std::string(buffer), std::string(kTokenBufferSize - 1, 'x'));
    EXPECT_EQ(ReadNumberToken(buffer, in), 42.0f);
    EXPECT_EQ(ReadToken(buffer, in), -1);
    file.Close();
}

struct HeadCase {
    const char* what;
    std::string text;
    bool accepted;
};

TEST(TextModel, MagicAndVersion) {
    const std::vector<HeadCase> cases = {
        {"the magic alone", "DDDA", true},
        {"the magic followed by a comment", "DDDA# made by hand\n1.0 0 0 0", true},
        {"version 1.1", "DDDA 1.1 0 0 0", true},
        {"single-precision 1.1 written long", "DDDA 1.10000001 0 0 0", true},
        {"version 1.2", "DDDA 1.2 0 0 0", false},
        {"lower-case magic", "ddda 1.0 0 0 0", false},
        {"a longer first word", "DDDAB 1.0", false},
        {"an empty file", "", false},
        {"blanks only", " \r\n\t", false},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        DddTextModel model;
        EXPECT_EQ(ReadDddTextFile(model, Write("head.txt", c.text).c_str()), c.accepted);
    }
    DddTextModel model;
    EXPECT_FALSE(ReadDddTextFile(model, (objfile_test::Dir() + "missing.txt").c_str()));
}

TEST(TextModel, CountsTheFileCannotHoldAreRefused) {
    const std::vector<HeadCase> cases = {
        {"more pairs than bytes", "DDDA 1.0 1000000 0 0", false},
        {"more groups than bytes", "DDDA 1.0 0 500 1 2 3", false},
        {"more corners than bytes", "DDDA 1.0 0 1 1 2 3 900000 0 0", false},
        {"more frames than bytes", "DDDA 1.0 0 0 2000000000", false},
        {"more vertices than bytes", "DDDA 1.0 0 0 1 99999", false},
        // 1000 frames of 1025 corners each: small text, a mesh of a million vertices.
        {"frames times corners past the limit", "", false},
        {"counts that just fit; missing numbers read 0", "DDDA 1.0 2 0 0 0 0", true},
        {"negative counts read nothing", "DDDA 1.0 -5 -1 -7", true},
    };
    for (HeadCase c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text.empty()) {
            c.text = "DDDA 1.0 0 1 0 0 0 1024";
            for (int k = 0; k < 1024; ++k) c.text += " 0 0";
            c.text += " 1024";
            for (int f = 0; f < 1024; ++f) c.text += " 0";
        }
        DddTextModel model;
        EXPECT_EQ(ReadDddTextFile(model, Write("counts.txt", c.text).c_str()), c.accepted);
    }
}

// Two frames of a triangle and a quad, version 1.1, with texture coordinates and an
// index past the vertices of the second frame.
std::string TwoFrameModel(const std::string& lineEnd) {
    const std::string e = lineEnd;
    return "DDDA 1.1 # comment after the version" + e +
           "3  0 0  1 0  0.5 1" + e +
           "2" + e +
           "255 0 0 3   0 0  1 1  2 2" + e +
           "0 128 255 4 0 0  1 1  3 2  2 0   # a quad" + e +
           "2" + e +
           "4  0 0 0 0 0 1   2 0 0 0 0 1   0 2 0 0 0 1   2 2 0 0 0 1" + e +
           "3  0 0 4 1 0 0   4 0 4 1 0 0   0 4 4 1 0 0" + e;
}

TEST(TextModel, ModelBecomesFansPackedPerFrame) {
    const std::string path = Write("two.ddd", TwoFrameModel("\n"));
    MeshObjectX mesh;
    ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), false));
    EXPECT_EQ(mesh.normalsComputed, 0u);
    ASSERT_EQ(mesh.frames.count, 2);
    // Per frame: a start and 3 corners, a start and 4 corners.
    ASSERT_EQ(mesh.frames[0].packed.count, 9);
    ASSERT_EQ(mesh.frames[1].packed.count, 9);
    EXPECT_EQ(mesh.u.count, 9);
    const std::uint32_t red = 0x0000FFu, blueish = 0xFF8000u;
    const int corner[2][4] = {{1, 2, 3, -1}, {5, 6, 7, 8}};
    for (int f = 0; f < 2; ++f) {
        const MeshFrame& frame = mesh.frames[f];
        EXPECT_EQ(mesh.colours[frame.packed[0].colourIndex], GroupFan);
        EXPECT_EQ(mesh.colours[frame.packed[4].colourIndex], GroupFan);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.colours[frame.packed[corner[0][k]].colourIndex], red);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.colours[frame.packed[corner[1][k]].colourIndex], blueish);
    }
    // Frame 0: the quad's corners 0, 1, 3, 2 at (0,0), (2,0), (2,2), (0,2).
    const float expect0[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (int k = 0; k < 4; ++k) {
        RenderVertex r;
        mesh.UnpackVertex(mesh.frames[0], corner[1][k], r);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.position[a], expect0[k][a], 4.0 / 255) << k << " " << a;
        EXPECT_EQ(mesh.frames[0].packed[corner[1][k]].normalIndex, 5);  // (0, 0, 1)
    }
    // Frame 1 has three vertices: the quad's corner of index 3 reads as the origin.
    RenderVertex r;
    mesh.UnpackVertex(mesh.frames[1], corner[1][2], r);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.position[a], 0.0f, 8.0 / 255);
    mesh.UnpackVertex(mesh.frames[1], corner[1][1], r);
    EXPECT_NEAR(r.position[0], 4.0f, 8.0 / 255);
    EXPECT_NEAR(r.position[2], 4.0f, 8.0 / 255);
    // Texture pairs from the shared table; pair 2 is (0.5, 1), and v is negated when unpacked.
    mesh.UnpackVertex(mesh.frames[0], corner[0][2], r);
    EXPECT_FLOAT_EQ(r.u, 0.5f);
    EXPECT_FLOAT_EQ(r.v, -1.0f);
    mesh.Compile();
    // Fans: 1 + 2 triangles per frame.
    EXPECT_EQ(mesh.frames[0].triangles.count, 9);
    EXPECT_EQ(mesh.frames[1].triangles.count, 9);
}

TEST(TextModel, WindowsLineEndsLoadTheSameMesh) {
    MeshObjectX lf, crlf;
    ASSERT_TRUE(ReadDddFile(lf, Write("lf.ddd", TwoFrameModel("\n")).c_str(), false));
    ASSERT_TRUE(ReadDddFile(crlf, Write("crlf.ddd", TwoFrameModel("\r\n")).c_str(), false));
    ASSERT_EQ(lf.frames.count, crlf.frames.count);
    for (int f = 0; f < lf.frames.count; ++f) {
        ASSERT_EQ(lf.frames[f].packed.count, crlf.frames[f].packed.count);
        for (int i = 0; i < lf.frames[f].packed.count; ++i) {
            const PackedVertex& a = lf.frames[f].packed[i];
            const PackedVertex& b = crlf.frames[f].packed[i];
            EXPECT_EQ(a.qx, b.qx);
            EXPECT_EQ(a.qy, b.qy);
            EXPECT_EQ(a.qz, b.qz);
            EXPECT_EQ(a.normalIndex, b.normalIndex);
            EXPECT_EQ(a.colourIndex, b.colourIndex);
        }
    }
}

TEST(TextModel, VersionOneZeroReadsNoNormalsAndNoPairsGiveZeroCoordinates) {
    // Without normals the next three numbers are the next vertex; T = 0 ignores the
    // texture indices, even out-of-range ones.
    const std::string path = Write("v10.ddd", "DDDA 1.0 0 1 10 20 30 3 0 7 1 8 2 9 1 3 0 0 0 1 0 0 0 1 0");
    MeshObjectX mesh;
    ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), false));
    ASSERT_EQ(mesh.frames.count, 1);
    ASSERT_EQ(mesh.frames[0].packed.count, 4);
    RenderVertex r;
    mesh.UnpackVertex(mesh.frames[0], 2, r);
    EXPECT_NEAR(r.position[0], 1.0f, 2.0 / 255);
    EXPECT_NEAR(r.position[1], 0.0f, 1.0 / 255);
    EXPECT_EQ(r.u, 0.0f);
    EXPECT_EQ(r.v, 0.0f);
    EXPECT_EQ(mesh.colours[mesh.frames[0].packed[1].colourIndex], 10u | 20u << 8 | 30u << 16);
}

TEST(TextModel, FailedTextReadLogsAndEmptiesTheMesh) {
    const std::string path = Write("bad.ddd", "DDDA 1.5");
    MeshObjectX mesh;
    ASSERT_TRUE(ReadDddFile(mesh, Write("ok.ddd", TwoFrameModel("\n")).c_str(), false));
    EXPECT_FALSE(ReadDddFile(mesh, path.c_str(), false));
    EXPECT_EQ(mesh.frames.count, 0);
    EXPECT_EQ(mesh.colours.count, 0);
    EXPECT_EQ(ErrorLog(), "# read error\r\n" + path + "\r\n");
}

}  // namespace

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
#include "gfx3d/object_load_allowance.h"
#include "tests/gfx3d/files/object_file_support.h"

namespace {

using namespace corvane;
using objfile_test::ErrorLog;
using objfile_test::Write;

// Every number token of the text, read as the reader reads them, up to the end.
std::vector<float> Numbers(const std::string& text, int count) {
    // The text goes to a real file, so the tokens pass through FileRecord and ObjectFileBytes just
    // as a model file's would.
    const std::string path = Write("tokens.txt", text);
    FileRecord file;
    EXPECT_TRUE(file.OpenForReading(path.c_str()));
    ObjectFileBytes in(file);
    char buffer[kTokenBufferSize];
    std::vector<float> out;
    // Past the end of the file each call returns 0, so asking for more numbers than the text holds
    // is harmless.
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
    // After '#' the reader skips at most 512 bytes, stopping early at a line feed. Here 512 A's
    // use the whole reach, so " 7" is read as a number. In reachComment, 511 A's put the line feed
    // at byte 512, which still ends the comment.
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
        // Comparing the float vectors works for the infinity case too, since infinity equals
        // itself.
        EXPECT_EQ(Numbers(c.text, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(TextTokens, LongTokenIsCutAtTheBufferAndTheRestSkipped) {
    const std::string path = Write("long.txt", std::string(3000, 'x') + " 42");
    FileRecord file;
    ASSERT_TRUE(file.OpenForReading(path.c_str()));
    ObjectFileBytes in(file);
    char buffer[kTokenBufferSize];
    // 3000 x's fill the buffer up to one byte short of kTokenBufferSize, leaving room for the
    // terminator; the call returns that length.
    EXPECT_EQ(ReadToken(buffer, in), static_cast<std::int32_t>(kTokenBufferSize) - 1);
    EXPECT_EQ(std::string(buffer), std::string(kTokenBufferSize - 1, 'x'));
    // The rest of the long token is skipped rather than read as a second token, so the next number
    // is 42.
    EXPECT_EQ(ReadNumberToken(buffer, in), 42.0f);
    // At the end of the file ReadToken returns -1.
    EXPECT_EQ(ReadToken(buffer, in), -1);
    file.Close();
}

struct HeadCase {
    const char* what;
    std::string text;
    bool accepted;
};

// Only the upper-case magic as a whole word is accepted, ended by a blank or a '#'. The version
// must read as 1.0 or 1.1 in single precision, so 1.10000001 passes while 1.2 is refused.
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
    // A file that does not exist is refused like a bad header.
    EXPECT_FALSE(ReadDddTextFile(model, (objfile_test::Dir() + "missing.txt").c_str()));
}

TEST(TextModel, FileCutShortReadsItsMissingNumbersAsZero) {
    struct Case {
        const char* what;
        std::string text;
        std::int32_t pairs, groups, corners, frames, vertices;
    };
    // Each list is sized from its stated count, and numbers past the end of the file read as 0. In
    // the groups case, group 0 takes colour 1 2 3 and its missing corner count is 0.
    const Case cases[] = {
        {"more pairs than the file holds", "DDDA 1.0 1000000", 1000000, 0, 0, 0, 0},
        {"more groups than the file holds", "DDDA 1.0 0 500 1 2 3", 0, 500, 0, 0, 0},
        {"more corners than the file holds", "DDDA 1.0 0 1 1 2 3 900000 0 0", 0, 1, 900000, 0, 0},
        {"more vertices than the file holds", "DDDA 1.0 0 0 1 99999", 0, 0, 0, 1, 99999},
        {"more frames than the file holds", "DDDA 1.0 0 0 70000", 0, 0, 0, 70000, 0},
        {"negative counts read nothing", "DDDA 1.0 -5 -1 -7", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DddTextModel model;
        ASSERT_TRUE(ReadDddTextFile(model, Write("counts.txt", c.text).c_str()));
        EXPECT_EQ(model.texCoords.count, c.pairs);
        ASSERT_EQ(model.groups.count, c.groups);
        if (c.groups > 0) {
            EXPECT_EQ(model.groups[0].vertexIndices.count, c.corners);
            // The last group's red is the file's 1 when it is group 0; any later group reads its
            // colour past the end, as 0.
            EXPECT_EQ(model.groups[c.groups - 1].red, c.groups > 1 ? 0 : 1);
        }
        ASSERT_EQ(model.frames.count, c.frames);
        if (c.frames > 0) {
            EXPECT_EQ(model.frames[0].count, c.vertices);
        }
    }
    // A model cut short inside its last vertex: the missing coordinates and normal are 0.
    MeshObjectX mesh;
    // One red triangle and one frame of three vertices, where the file ends after the third
    // vertex's x and y. That vertex becomes (0, 8, 0) with a zero normal. The tolerances are one
    // 255th of the model's extent: 8 across x and y, 4 across z.
    const std::string path = Write("cut.ddd", "DDDA 1.1 0 1 255 0 0 3 0 0 1 0 2 0 1 3 4 4 4 0 0 1 8 0 4 0 0 1 0 8");
    ASSERT_TRUE(ReadDddFile(mesh, path.c_str(), false));
    ASSERT_EQ(mesh.frames.count, 1);
    ASSERT_EQ(mesh.frames[0].packed.count, 4);
    RenderVertex r;
    // Packed index 3 is the third corner after the group start, which is vertex 2.
    mesh.UnpackVertex(mesh.frames[0], 3, r);
    EXPECT_NEAR(r.position[0], 0.0f, 8.0 / 255);
    EXPECT_NEAR(r.position[1], 8.0f, 8.0 / 255);
    EXPECT_NEAR(r.position[2], 0.0f, 4.0 / 255);
    EXPECT_EQ(ErrorLog(), "");
}

// "DDDA 1.0", one polygon of `corners` corners (all vertex 0, no texture pairs) and
// `frames` frames of no vertices: a text of some kilobytes.
std::string ManyFramesOfOnePolygon(int corners, int frames) {
    // Every corner uses vertex 0 and texture pair 0, and each frame holds no vertices, so the text
    // grows by only a few bytes per corner and per frame.
    std::string text = "DDDA 1.0 0 1 9 9 9 " + std::to_string(corners);
    for (int k = 0; k < corners; ++k) text += " 0 0";
    text += " " + std::to_string(frames);
    for (int f = 0; f < frames; ++f) text += " 0";
    return text;
}

TEST(TextModel, ModelsThatWouldPassTheCeilingAreRefused) {
    const std::string tooLarge = std::string(kObjectTooLargeMessage) + "\r\n# malloc error\r\n";
    // A polygon of 1,023 corners in 1,024 frames: a mesh of a million vertices from
    // ten kilobytes of text.
    const std::string million = Write("million.ddd", ManyFramesOfOnePolygon(1023, 1024));
    ASSERT_LT(glintmaze_test::ReadFile(million).size(), 12000u);
    MeshObjectX mesh;
    // The model is refused before anything is built: the mesh has no frames, and the log holds the
    // too-large message with the path.
    EXPECT_FALSE(ReadDddFile(mesh, million.c_str(), false));
    EXPECT_EQ(mesh.frames.count, 0);
    EXPECT_EQ(ErrorLog(), tooLarge + million + "\r\n");

    // Counts no memory could hold, however short the file.
    const std::vector<std::string> texts = {"DDDA 1.0 2000000000", "DDDA 1.0 0 2000000000",
                                            "DDDA 1.0 0 1 0 0 0 2000000000", "DDDA 1.0 0 0 2000000000",
                                            "DDDA 1.0 0 0 1 2000000000"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string path = Write("huge.ddd", text);
        std::remove((objfile_test::Dir() + "ErrorLog.txt").c_str());
        EXPECT_FALSE(ReadDddFile(mesh, path.c_str(), false));
        EXPECT_EQ(ErrorLog(), tooLarge + path + "\r\n");
        DddTextModel model;
        // The text reader refuses these counts on its own as well.
        EXPECT_FALSE(ReadDddTextFile(model, path.c_str()));
    }

    // The same polygon in fewer frames is an object like any other.
    std::remove((objfile_test::Dir() + "ErrorLog.txt").c_str());
    // Sixteen frames of 1024 packed vertices, 16,384 in all, stay under the ceiling.
    ASSERT_TRUE(ReadDddFile(mesh, Write("some.ddd", ManyFramesOfOnePolygon(1023, 16)).c_str(), false));
    EXPECT_EQ(mesh.frames.count, 16);
    EXPECT_EQ(mesh.frames[15].packed.count, 1024);
    EXPECT_EQ(ErrorLog(), "");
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
    // Colours pack as red | green << 8 | blue << 16, so 255 0 0 gives 0x0000FF and 0 128 255 gives
    // 0xFF8000.
    const std::uint32_t red = 0x0000FFu, blueish = 0xFF8000u;
    // Packed positions of each group's corners: the triangle after the start at 0, and the quad
    // after the start at 4. The -1 only pads the shorter row.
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
    // The quad's second corner is vertex 1, which in frame 1 lies at (4, 0, 4).
    mesh.UnpackVertex(mesh.frames[1], corner[1][1], r);
    EXPECT_NEAR(r.position[0], 4.0f, 8.0 / 255);
    EXPECT_NEAR(r.position[2], 4.0f, 8.0 / 255);
    // Texture pairs from the shared table; pair 2 is (0.5, 1), and v is negated when unpacked.
    mesh.UnpackVertex(mesh.frames[0], corner[0][2], r);
    EXPECT_FLOAT_EQ(r.u, 0.5f);
    EXPECT_FLOAT_EQ(r.v, -1.0f);
    // Compile turns the fans into triangles: 3 corners give 1 triangle and 4 give 2, so 3
    // triangles make 9 vertices per frame.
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
            // Every packed field must match, so the blanks CR adds change nothing in the quantised
            // data.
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
    // Packed index 2 is the second corner, vertex 1 at (1, 0, 0).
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
    // A failed read clears the frames and colours the earlier read left behind, and logs a read
    // error with the path.
    EXPECT_FALSE(ReadDddFile(mesh, path.c_str(), false));
    EXPECT_EQ(mesh.frames.count, 0);
    EXPECT_EQ(mesh.colours.count, 0);
    EXPECT_EQ(ErrorLog(), "# read error\r\n" + path + "\r\n");
}

}  // namespace

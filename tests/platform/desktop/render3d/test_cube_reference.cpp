// The cube scene of the handheld's draw-path test, drawn by the desktop's GL path
// and held against the same independent picture: both programs show the same shape
// and coverage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx3d/halcyon3d.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"
#include "tests/support/scene_reference.h"

namespace render3d_test {
namespace {

using namespace corvane::scene_reference;

// One colour per face, indexed axis * 2 + side, in the 0x00BBGGRR form that Pixel returns.
constexpr std::uint32_t kFaceColours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};

// True when each of the three bytes differs by at most 8: 0x00FF00 matches 0x08F708, but not
// 0x00F600, whose green is 9 away.
bool CloseColour(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

TEST_F(SceneTest, CubeMatchesTheIndependentProjectionAsOnTheHandheld) {
    struct Vertex {
        float p[3];
        std::uint32_t colour;
    };
    std::vector<Vertex> cube;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The two other axes in cyclic order: axis 0 uses 1 and 2, and axis 2 uses 0 and 1.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            // Two triangles per face over the corners (0,0),(1,0),(1,1) and (0,0),(1,1),(0,1): six
            // vertices per face, 36 in all.
            for (auto [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
                Vertex v{{}, kFaceColours[axis * 2 + side]};
                // With an edge of 2.55, the cube spans 0..2.55 on every axis.
                v.p[axis] = side * 2.55f;
                v.p[a] = i * 2.55f;
                v.p[b] = j * 2.55f;
                cube.push_back(v);
            }
        }
    engine->normalMode = 0;
    engine->BeginObject(0, 0);
    for (const Vertex& v : cube) engine->AddVertex(v.p[0], v.p[1], v.p[2], 0, 0, v.colour);
    engine->EndObject();
    ClearScreen();
    engine->BeginScene(1, 1000, 60);
    engine->SetCamera(3, 2.5f, 5, 0, 0, 0);
    // Moving by minus half the edge, -1.275, centres the cube on the origin the camera looks at.
    engine->SetPosition(-1.275f, -1.275f, -1.275f);
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();

    // The same view, rebuilt from the reference library's own matrices: the 60, 1 and 1000 given
    // to BeginScene, aspect 320 / 240, a look-at from (3, 2.5, 5) with y up, and the same centring
    // translation.
    const Mat4 m = Multiply(Perspective(60, 320.0 / 240, 1, 1000),
                            Multiply(LookAt({3, 2.5, 5}, {0, 0, 0}, {0, 1, 0}),
                                     Translation(-1.275f, -1.275f, -1.275f)));
    std::vector<ScreenTriangle> triangles;
    for (std::size_t t = 0; t < cube.size(); t += 3) {
        ScreenTriangle s{};
        for (int k = 0; k < 3; ++k) {
            const float* p = cube[t + k].p;
            s.p[k] = Project(m, {p[0], p[1], p[2]}, 320, 240);
        }
        // Six vertices make a face, so t / 6 is the face index 0..5; a covered pixel in the
        // reference carries it, and below it indexes kFaceColours.
        s.tag = static_cast<int>(t / 6);
        triangles.push_back(s);
    }
    const std::vector<int> expected = ReferencePicture(triangles, 320, 240, 1.0, 0.5);
    int wrong = 0, covered = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int e = expected[y * 320 + x];
            // Pixels the reference marks -2 are skipped. Those marked -1 must be black, and any
            // other value is a face whose colour must match within 8 per channel.
            if (e == -2) continue;
            const std::uint32_t got = Pixel(x, y);
            if (e == -1) {
                wrong += got != 0;
            } else {
                ++covered;
                wrong += !CloseColour(got, kFaceColours[e]);
            }
        }
    EXPECT_EQ(wrong, 0);
    // The cube must cover over 8000 checked pixels, so a nearly empty picture cannot pass with
    // zero wrong.
    EXPECT_GT(covered, 8000);
}

}  // namespace
}  // namespace render3d_test

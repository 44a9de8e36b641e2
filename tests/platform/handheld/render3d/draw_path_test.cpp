// Meshes drawn through the handheld's batch lists, compared with pictures computed
// here from the camera, the projection and the viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx2d/rgba_image.h"
#include "gfx3d/screen_projection.h"
#include "tests/platform/handheld/render3d/render3d_fixture.h"
#include "tests/support/scene_reference.h"
#include "tests/support/scene_start_state.h"

namespace corvane::render3d_test {
namespace {

using namespace scene_reference;

// The colours are indexed by axis * 2 + side, so each face of Cube() and each tag in the tests use
// the same index.
constexpr std::uint32_t kFaceColours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};

// The cube 0..2.55 on every axis, one colour per face. The scenes stay small: the
// GL layer's 16.16 squares of distances overflow beyond some 180 units.
std::vector<V> Cube() {
    // For each axis there are two faces, at 0 and at 2.55. a and b are the other two axes, so one
    // face is built from a 2 x 2 grid of corners.
    std::vector<V> out;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t colour = kFaceColours[axis * 2 + side];
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            auto corner = [&](int i, int j) {
                float p[3];
                p[axis] = side * 2.55f;
                p[a] = i * 2.55f;
                p[b] = j * 2.55f;
                return V{p[0], p[1], p[2], 0, 0, colour};
            };
            // The six corners form two triangles that share the diagonal (0,0)-(1,1). That gives
            // 12 triangles, two per face.
            for (auto [i, j] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) out.push_back(corner(i, j));
        }
    return out;
}

// The vertices are read in threes, and any trailing one or two are dropped. tags must hold one
// entry per whole triangle, indexed t / 3.
std::vector<ScreenTriangle> ProjectAll(const std::vector<V>& vertices, const Mat4& m,
                                       const std::vector<int>& tags) {
    std::vector<ScreenTriangle> out;
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        ScreenTriangle s{};
        for (int k = 0; k < 3; ++k) {
            const V& v = vertices[t + k];
            s.p[k] = Project(m, {v.x, v.y, v.z}, W, H);
        }
        s.tag = tags[t / 3];
        out.push_back(s);
    }
    return out;
}

TEST_F(Render3dTest, CubeMatchesAnIndependentProjection) {
    const std::vector<V> cube = Cube();
    BuildTriangles(0, cube);
    engine->BeginScene(1, 1000, 60);
    engine->SetCamera(3, 2.5f, 5, 0, 0, 0);
    // Moving by half of 2.55 puts the cube's centre on the origin, which the camera looks at.
    engine->SetPosition(-1.275f, -1.275f, -1.275f);
    engine->DrawObject(0, 0, 0, 0, false);

    // The reference matrix is projection times view times translation. The object is moved first,
    // matching the SetPosition call above.
    const Mat4 m = Multiply(Perspective(60, double(W) / H, 1, 1000),
                            Multiply(LookAt({3, 2.5, 5}, {0, 0, 0}, {0, 1, 0}),
                                     Translation(-1.275f, -1.275f, -1.275f)));
    std::vector<int> tags;
    // Triangle t belongs to face t / 2, so the tags match the colour index.
    for (int t = 0; t < 12; ++t) tags.push_back(t / 2);
    const std::vector<int> expected = ReferencePicture(ProjectAll(cube, m, tags), W, H, 1.0);

    const std::vector<std::uint16_t> screen = Screen();
    int checked = 0, faces[6] = {}, wrong = 0;
    for (int i = 0; i < W * H; ++i) {
        // In the reference picture, -2 marks pixels left out of the count, -1 marks pixels no
        // triangle covers, and any other value is the covering triangle's tag.
        if (expected[i] == -2) continue;
        ++checked;
        if (expected[i] == -1) {
            wrong += screen[i] != kBackground;
        } else {
            ++faces[expected[i]];
            // Close565 allows some difference in the face colours. The background, above, must
            // match exactly.
            wrong += !Close565(screen[i], To565(kFaceColours[expected[i]]));
        }
    }
    EXPECT_EQ(wrong, 0);
    // At least 90% of the screen must have a definite expected value, so the comparison cannot
    // pass by skipping everything.
    EXPECT_GT(checked, W * H * 9 / 10);
    // Three faces seen from this corner, each a sizeable area.
    int seen = 0;
    // Only faces with more than 500 pixels count as seen, which ignores slivers along the edges.
    for (int f : faces) seen += f > 500;
    EXPECT_EQ(seen, 3);
}

// A 32 x 32 picture of four quadrants.
constexpr std::uint32_t kQuadrants[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};  // TL, TR, BL, BR

RgbaImage QuadrantImage() {
    RgbaImage image;
    EXPECT_TRUE(PrepareRgbaImage(image, 32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The quadrant index is (y >= 16) * 2 + (x >= 16): 0 is top-left, 1 top-right, 2
            // bottom-left, 3 bottom-right.
            const std::uint32_t c = kQuadrants[(y >= 16) * 2 + (x >= 16)];
            std::uint8_t* o = image.pixels.get() + (y * 32 + x) * 4;
            // The bytes are written R, G, B, A from the low byte upward, matching the 0xBBGGRR
            // reading of the colours.
            o[0] = c & 0xFF, o[1] = (c >> 8) & 0xFF, o[2] = (c >> 16) & 0xFF, o[3] = 255;
        }
    return image;
}

class TexturedTest : public Render3dTest {
protected:
    static constexpr int kSprite = 7;
    // The square 0..2.55 in z = 0, u along x, v from its top edge down.
    std::vector<V> square = {{0, 0, 0, 0, 1, 0xFFFFFF},       {2.55f, 0, 0, 1, 1, 0xFFFFFF},
                             {2.55f, 2.55f, 0, 1, 0, 0xFFFFFF}, {0, 0, 0, 0, 1, 0xFFFFFF},
                             {2.55f, 2.55f, 0, 1, 0, 0xFFFFFF}, {0, 2.55f, 0, 0, 0, 0xFFFFFF}};

    void SetUp() override {
        Render3dTest::SetUp();
        const RgbaImage image = QuadrantImage();
        // The sprite's surface and its slot's texture and image sizes are both set to 32, so
        // texture coordinates 0..1 cover the whole picture.
        renderer->backend->sprites[kSprite].CreateFromImage(image, 0x8000FF, nullptr);
        SpriteSlot& s = renderer->sprites[kSprite];
        s.textureWidth = s.imageWidth = 32;
        s.textureHeight = s.imageHeight = 32;
        BuildTriangles(0, square);
    }
    void Scene() {
        engine->BeginScene(1, 1000, 60);
        // The camera looks straight down -z at the square's centre from 4 units away, so the
        // square faces it squarely.
        engine->SetCamera(1.275f, 1.275f, 4, 1.275f, 1.275f, 0);
    }
    Mat4 SceneMatrix() const {
        return Multiply(Perspective(60, double(W) / H, 1, 1000),
                        LookAt({1.275f, 1.275f, 4}, {1.275f, 1.275f, 0}, {0, 1, 0}));
    }
};

TEST_F(TexturedTest, TexturedSquareShowsEachQuadrantWhereTheProjectionPutsIt) {
    Scene();
    renderer->BindTextures(kSprite, -1, 0, nullptr);
    engine->DrawObject(0, 0, 0, 0, false);

    const Mat4 m = SceneMatrix();
    const std::vector<int> expected = ReferencePicture(ProjectAll(square, m, {0, 0}), W, H, 1.0);
    // Texture v is 0 on the square's top edge, so the top-left screen corner is where u = v = 0.
    // The bottom-right corner is where both are 1.
    const ScreenPoint topLeft = Project(m, {0, 2.55f, 0}, W, H);
    const ScreenPoint bottomRight = Project(m, {2.55f, 0, 0}, W, H);
    const std::vector<std::uint16_t> screen = Screen();
    int checked = 0, wrong = 0;
    int quadrantPixels[4] = {};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int e = expected[y * W + x];
            const std::uint16_t got = screen[y * W + x];
            if (e == -1) {
                wrong += got != kBackground;
                continue;
            }
            if (e != 0) continue;
            // u, v grow linearly across a square that faces the camera.
            const double u = (x - topLeft.x) / (bottomRight.x - topLeft.x);
            const double v = (y - topLeft.y) / (bottomRight.y - topLeft.y);
            // Pixels within 0.04 of a quadrant border are skipped, so rounding in the sampling
            // cannot fail the test. On a square 100 pixels across, that is about 4 pixels on each
            // side of the middle.
            if (std::fabs(u - 0.5) < 0.04 || std::fabs(v - 0.5) < 0.04) continue;
            const int q = (v > 0.5) * 2 + (u > 0.5);
            ++checked;
            ++quadrantPixels[q];
            wrong += got != To565(kQuadrants[q]);
        }
    EXPECT_EQ(wrong, 0);
    // More than 1000 pixels per quadrant means each quadrant really appeared, not just a few stray
    // pixels.
    for (int q = 0; q < 4; ++q) EXPECT_GT(quadrantPixels[q], 1000) << q;
    EXPECT_GT(checked, 4 * 1000);
}

TEST_F(TexturedTest, ObjectSetTexturesKeepTheBindingUnlessTheNumberIsOutsideTheSet) {
    ObjectSlot* slot = engine->Slot(0);
    slot->objectSet = 1;
    // The set-texture list is rebuilt each time with setTextures entries, and textureA is set to
    // the number under test before drawing.
    auto drawn = [&](std::int32_t textureNumber, int setTextures) {
        ClearScreen();
        slot->setTextures.count = 0;
        for (int i = 0; i < setTextures; ++i) slot->setTextures.Append(0);
        slot->surfaces[0].textureA = textureNumber;
        Scene();
        renderer->BindTextures(kSprite, -1, 0, nullptr);
        engine->DrawObject(0, 0, 0, 0, false);
        int white = 0, textured = 0;
        for (std::uint16_t p : Screen()) {
            white += p == 0xFFFF;
            textured += p == To565(kQuadrants[0]);
        }
        return std::pair{white, textured};
    };
    // Number 0 with a one-entry set is inside the set. The square then shows top-left quadrant
    // blue, and no white.
    const auto inSet = drawn(0, 1);
    EXPECT_EQ(inSet.first, 0);
    EXPECT_GT(inSet.second, 1000);
    // Number 1 with one entry, -1, and 0 with an empty set are all outside the set. The square
    // then draws in its white vertex colour with no texture.
    for (auto [number, count] : {std::pair{1, 1}, {-1, 1}, {0, 0}}) {
        const auto refused = drawn(number, count);
        EXPECT_GT(refused.first, 4000) << number << " " << count;
        EXPECT_EQ(refused.second, 0) << number << " " << count;
    }
}

TEST_F(Render3dTest, AnimatedObjectDrawsFrameAExactlyWithinItsFrames) {
    BuildTriangles(0, {{0, 0, 0, 0, 0, 0x0000FF}, {2.55f, 0, 0, 0, 0, 0x0000FF}, {0, 2.55f, 0, 0, 0, 0x0000FF}});
    // A second frame is made by copying frame 0 and moving its offset. Compile and ComputeBounds
    // are run after the edit, so the draw uses the new frame list.
    MeshObjectX& s = engine->Slot(0)->surfaces[0];
    s.frames.Reserve(2);
    s.frames[1] = s.frames[0];
    s.frames.count = 2;
    s.frames[1].offset[0] -= 200;  // frame 1 lies 2 units to the right
    s.Compile();
    s.ComputeBounds();
    auto picture = [&](std::int32_t a, std::int32_t b, float fraction, bool range) {
        ClearScreen();
        engine->BeginScene(1, 1000, 60);
        engine->SetCamera(2.275f, 1.275f, 7, 2.275f, 1.275f, 0);
        engine->DrawObject(0, a, b, fraction, range);
        return Screen();
    };
    const auto frame0 = picture(0, 0, 0, false);
    const auto frame1 = picture(1, 1, 0, false);
    EXPECT_NE(frame0, frame1);
    // The blend fraction and the range flag both leave frame a drawn exactly as it is.
    EXPECT_EQ(picture(1, 0, 0.5f, false), frame1);
    EXPECT_EQ(picture(1, 0, 0.5f, true), frame1);
    EXPECT_EQ(picture(0, 1, 0.75f, false), frame0);
    // Frame numbers past the last frame draw the last frame, and negative ones draw frame 0.
    EXPECT_EQ(picture(9, 0, 0, false), frame1);
    EXPECT_EQ(picture(-4, 1, 0, false), frame0);
}

TEST_F(Render3dTest, ObjectsWithoutFramesAndNumbersOutsideTheTableDrawNothing) {
    // Two vertices make no whole triangle. The single vertex of object 1 is built with no frames
    // at all.
    BuildTriangles(0, {{0, 0, 0, 0, 0, 0x0000FF}, {1, 0, 0, 0, 0, 0x0000FF}});  // two vertices: packed
    engine->BeginObject(1, 0);
    engine->AddVertex(0, 0, 0, 0, 0, 0xFF);
    engine->EndObject();  // one vertex: built without frames
    engine->BeginScene(1, 1000, 60);
    engine->SetCamera(0, 0, 5, 0, 0, 0);
    // The list covers empty objects, an unbuilt slot and numbers outside the table. None of them
    // may draw or fail.
    for (std::int32_t n : {0, 1, 2, -1, 4096, 1 << 30}) engine->DrawObject(n, 0, 0, 0, false);
    EXPECT_EQ(Covered(), 0);
}

TEST_F(Render3dTest, ClearedDepthBufferLetsTheObjectShow) {
    BuildTriangles(0, Cube());
    auto draw = [&] {
        engine->BeginScene(1, 1000, 60);
        engine->SetCamera(3, 2.5f, 5, 0, 0, 0);
        engine->SetPosition(-1.275f, -1.275f, -1.275f);
        engine->DrawObject(0, 0, 0, 0, false);
    };
    // A depth of 0 everywhere is nearer than anything, so every cube pixel fails the depth test.
    for (int i = 0; i < W * H; ++i) display.depthBuffer[i] = 0;  // everything nearer than the cube
    draw();
    EXPECT_EQ(Covered(), 0);
    engine->ClearDepthBuffer();
    // Clearing sets every depth entry to 0xFFFF, the farthest value, so the second draw is not
    // blocked.
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(display.depthBuffer[i], 0xFFFF);
    draw();
    EXPECT_GT(Covered(), 5000);
}

TEST_F(Render3dTest, CullModesHideOneWindingAndOtherModesKeepTheCulling) {
    // Counter-clockwise and clockwise as the camera on +z sees them.
    BuildTriangles(0, {{-1, -1, 0, 0, 0, 0x0000FF}, {1, -1, 0, 0, 0, 0x0000FF}, {0, 1, 0, 0, 0, 0x0000FF}});
    // Object 1 has the same vertices as object 0, with the last two swapped, which reverses the
    // winding.
    BuildTriangles(1, {{-1, -1, 0, 0, 0, 0x0000FF}, {0, 1, 0, 0, 0, 0x0000FF}, {1, -1, 0, 0, 0, 0x0000FF}});
    auto shows = [&](std::int32_t object, std::initializer_list<std::int32_t> modes) {
        ClearScreen();
        engine->BeginScene(1, 1000, 60);
        engine->SetCamera(0, 0, 5, 0, 0, 0);
        // The modes are applied in order, so only the last one, or the last one that takes effect,
        // decides the culling.
        for (std::int32_t mode : modes) engine->SetCullMode(mode);
        engine->DrawObject(object, 0, 0, 0, false);
        return Covered() > 0;
    };
    EXPECT_TRUE(shows(0, {0}));
    EXPECT_TRUE(shows(1, {0}));
    // Mode 1 hides what the camera sees counter-clockwise, mode -1 the other side.
    EXPECT_FALSE(shows(0, {1}));
    EXPECT_TRUE(shows(1, {1}));
    EXPECT_TRUE(shows(0, {-1}));
    EXPECT_FALSE(shows(1, {-1}));
    // Any other mode is only stored.
    EXPECT_FALSE(shows(0, {1, 2}));
    EXPECT_EQ(engine->cullMode, 2);
    EXPECT_TRUE(shows(0, {-1, 7}));
    EXPECT_FALSE(shows(1, {-1, 7}));
}

TEST_F(Render3dTest, SceneStartSetsTheViewTangentAndResetsTheSceneState) {
    struct Case {
        float fov;
        double tangent;
    };
    const double degree = 3.14159265358979 / 180;
    // The three cases fit a tangent of min(fov + 5, 89) degrees: 30 gives 35, 84 gives 89, and 86
    // is capped at 89.
    const Case cases[] = {{86, std::tan(89 * degree)}, {30, std::tan(35 * degree)}, {84, std::tan(89 * degree)}};
    for (const Case& c : cases) {
        // These settings are changed before each BeginScene so that the test shows the scene start
        // resets them.
        engine->cullMode = 1;
        engine->textureOffset[0] = 0.5f;
        engine->shadowPassOn = 1;
        engine->BeginScene(1, 100, c.fov);
        EXPECT_NEAR(engine->viewTangent, c.tangent, 1e-3 * c.tangent) << c.fov;
        EXPECT_EQ(engine->cullMode, 0);
        EXPECT_EQ(engine->textureOffset[0], 0.0f);
        EXPECT_EQ(engine->shadowPassOn, 0);
        EXPECT_TRUE(DepthTestOn());
    }
    // The 2D set-up turns the depth test off again.
    renderer->SetViewport2D(0, 0, 0, 0);
    EXPECT_FALSE(DepthTestOn());
}

TEST_F(Render3dTest, SceneStartPutsBackTheCameraAndWhatTheLastSceneChanged) {
    // A triangle the camera at the origin sees straight ahead.
    BuildTriangles(0, {{-1, -1, -5, 0, 0, 0x0000FF}, {1, -1, -5, 0, 0, 0x0000FF}, {0, 1, -5, 0, 0, 0x0000FF}});
    engine->BeginScene(1, 1000, 60);
    // The camera at z = -10 looks toward -20, away from the triangle at z = -5, so nothing may be
    // drawn.
    engine->SetCamera(0, 0, -10, 0, 0, -20);  // looking away from it
    scene_start::ChangeSceneSettings(*engine);
    engine->DrawObject(0, 0, 0, 0, false);
    ASSERT_EQ(Covered(), 0);

    engine->BeginScene(1, 1000, 60);
    // BeginScene must put back the camera and the settings that ChangeSceneSettings altered. The
    // triangle then shows again with no new SetCamera.
    scene_start::ExpectSceneStartState(*engine);
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_GT(Covered(), 1000);
}

TEST_F(Render3dTest, ScreenProjectionAlwaysFailsAndLeavesItsOutputs) {
    engine->BeginScene(1, 100, 60);
    float x = 7, y = 8, z = 9;
    // Both calls return 0, and x, y and z keep the values 7, 8 and 9 set before them.
    EXPECT_EQ(ProjectToScreen(0, 0, -10, &x, &y, &z), 0);
    EXPECT_EQ(UnprojectFromScreen(160, 120, 0.5f, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
}

}  // namespace
}  // namespace corvane::render3d_test

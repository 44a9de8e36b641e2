#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::Recorded;
using render3d_test::SceneTest;

namespace {

constexpr std::uint32_t kRed = 0x0000FF;

// A coordinate after packing and unpacking, by the quantisation rule, for an axis
// whose build values run from lo to hi.
float Quantised(float p, float lo, float hi) {
    float scale = (hi - lo) / 255.0f;
    if (scale == 0.0f) scale = 1.0f;
    const float offset = -lo / scale;
    const float q = p / scale + offset;
    const float step = q >= 255.0f ? 255.0f : std::trunc(q);
    return (step - offset) * scale;
}

struct Rect {
    double left, top, right, bottom;  // window pixels, top-left based
};

}  // namespace

class SurfaceDraw : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        engine->BeginScene(1, 100, 90);
        engine->normalMode = 0;
    }

    // A flat quad facing the camera, as a strip, in one colour.
    void BuildQuad(int object, float x0, float y0, float x1, float y1, float z, std::uint32_t colour = kRed) {
        engine->BeginObject(object, 1);
        engine->AddVertex(x0, y0, z, 0, 0, colour);
        engine->AddVertex(x1, y0, z, 1, 0, colour);
        engine->AddVertex(x0, y1, z, 0, 1, colour);
        engine->AddVertex(x1, y1, z, 1, 1, colour);
        engine->EndObject();
    }

    // Where a camera-space rectangle at depth z lands in the window, through GL's projection.
    Rect Project(double x0, double y0, double x1, double y1, double z) const {
        float p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        auto wx = [&](double x) { return (p[0] * x / -z + 1) * 160; };
        auto wy = [&](double y) { return (1 - p[5] * y / -z) * 120; };
        return {wx(x0), wy(y1), wx(x1), wy(y0)};
    }

    // Pixels whose colour disagrees with `inside` covering exactly `r` (centres on an
    // edge are left out: either answer is right there).
    int Mismatches(const Rect& r, std::uint32_t colour) const {
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const double edge = std::min({std::fabs(cx - r.left), std::fabs(cx - r.right), std::fabs(cy - r.top),
                                              std::fabs(cy - r.bottom)});
                if (edge < 0.01) continue;
                const bool inside = cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
                if ((Pixel(x, y) == colour) != inside) ++wrong;
            }
        return wrong;
    }

    // Frame 1: frame 0 moved by dx along x (through the frame's offset).
    void AddMovedFrame(MeshObjectX& s, float dx) {
        s.frames.Append(MeshFrame());
        s.frames[1] = s.frames[0];
        s.frames[1].offset[0] -= dx / s.frames[0].scale[0];
        s.Compile();
        s.ComputeBounds();
    }

    MeshObjectX& Surface(int object) { return engine->Slot(object)->surfaces[0]; }
};

TEST_F(SurfaceDraw, AFlatColouredObjectCoversExactlyItsProjection) {
    BuildQuad(0, -1.3f, -0.7f, 1.1f, 0.9f, -3);
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();
    const Rect r = Project(-1.3, -0.7, Quantised(1.1f, -1.3f, 1.1f), Quantised(0.9f, -0.7f, 0.9f), -3);
    EXPECT_GT(r.right - r.left, 80);
    EXPECT_EQ(Mismatches(r, kRed), 0);
}

TEST_F(SurfaceDraw, TheTransformPlacesTheObject) {
    InstallRecorder();
    BuildQuad(0, 0, 0, 1, 1, 0);
    engine->SetPosition(-0.5f, -0.25f, -4);
    engine->SetScale(2, 1, 1);  // keeps the translation
    engine->AddRotation(20, 0, 0, 1);
    engine->DrawObject(0, 0, 0, 0, false);
    // The matrix handed to GL: T x R x S, worked in double precision.
    ASSERT_EQ(Recorded().multMatrices.size(), 1u);
    const double a = 20 * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    const double want[16] = {2 * c, 2 * s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, -0.5, -0.25, -4, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(Recorded().multMatrices[0][i], want[i], 1e-6) << i;

    ClearScreen();
    engine->SetPosition(-0.5f, -0.25f, -4);
    engine->SetScale(2, 1, 1);
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();
    const double x1 = Quantised(1, 0, 1), y1 = Quantised(1, 0, 1);
    EXPECT_EQ(Mismatches(Project(-0.5, -0.25, -0.5 + 2 * x1, -0.25 + y1, -4), kRed), 0);
}

TEST_F(SurfaceDraw, InterpolationMovesTheObjectBetweenFrames) {
    BuildQuad(0, -1, -1, 0, 0, -3);
    MeshObjectX& s = Surface(0);
    AddMovedFrame(s, 1.0f);
    const double x1 = Quantised(0, -1, 0), y1 = Quantised(0, -1, 0);
    struct Case {
        int a, b;
        float fraction;
        bool range;
        double shift;
    } cases[] = {
        {0, 1, 0.0f, false, 0},   {0, 1, 1.0f, false, 1},   {0, 1, 0.5f, false, 0.5},
        {1, 0, 0.5f, true, 0.5},  {0, 1, 0.25f, true, 0.25}, {0, 1, -0.75f, true, 0.75},
        {5, 5, 0.0f, false, 1},   {-3, -3, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        ClearScreen();
        engine->DrawObject(0, c.a, c.b, c.fraction, c.range);
        ReadPicture();
        const double dx = s.frames[1].triangles[0].position[0] - s.frames[0].triangles[0].position[0];
        EXPECT_NEAR(dx, 1.0, 1e-5);
        EXPECT_EQ(Mismatches(Project(-1 + c.shift, -1, x1 + c.shift, y1, -3), kRed), 0)
            << c.a << " " << c.b << " " << c.fraction << " " << c.range;
    }
}

TEST_F(SurfaceDraw, CullingDropsWhatLiesOutsideTheView) {
    InstallRecorder();
    BuildQuad(0, -1, -1, 1, 1, 0);
    engine->SetPosition(0, 0, 5);  // behind the camera
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(Recorded().drawArrays, 0);
    engine->SetPosition(0, 0, -5);
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(Recorded().drawArrays, 1);
}

TEST_F(SurfaceDraw, CullingUsesTheSmallestScale) {
    InstallRecorder();
    // A ribbon along z, from -1 to 1 (bounding radius about 1.04). Stretched 4 times along
    // z about z = 2 it reaches z = -2, in front of the near plane, but its sphere scaled
    // by the smallest axis scale (1) lies wholly behind that plane: it is not drawn.
    engine->BeginObject(0, 1);
    engine->AddVertex(-0.2f, -0.2f, -1, 0, 0, kRed);
    engine->AddVertex(0.2f, -0.2f, -1, 0, 0, kRed);
    engine->AddVertex(-0.2f, 0.2f, 1, 0, 0, kRed);
    engine->AddVertex(0.2f, 0.2f, 1, 0, 0, kRed);
    engine->EndObject();
    ASSERT_NEAR(Surface(0).frames[0].radius, 1.04, 0.01);
    engine->SetPosition(0, 0, 2);
    engine->SetScale(1, 1, 4);
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(Recorded().drawArrays, 0);
    // Scaled 4 times on every axis the sphere reaches past the near plane: drawn.
    engine->SetScale(4, 4, 4);
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(Recorded().drawArrays, 1);
}

TEST_F(SurfaceDraw, TheSamePictureWithAndWithoutVertexBuffers) {
    ASSERT_TRUE(Gl3d().vertexBuffers) << "the test display offers vertex buffers";
    engine->BeginObject(0, 1);
    const std::uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    const float corners[4][2] = {{-1, -1}, {1.2f, -0.8f}, {-0.9f, 1}, {1, 1.1f}};
    for (int i = 0; i < 4; ++i) engine->AddVertex(corners[i][0], corners[i][1], -3 - 0.3f * i, 0, 0, colours[i]);
    engine->EndObject();
    MeshObjectX& s = Surface(0);
    AddMovedFrame(s, 0.5f);
    ASSERT_EQ(s.hasVertexColours, 1u);

    std::vector<std::vector<std::uint8_t>> pictures[2];
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) InstallRecorder(false);
        for (float fraction : {0.0f, 0.4f}) {  // straight from the frame, and interpolated
            ClearScreen();
            engine->DrawObject(0, 0, 1, fraction, false);
            ReadPicture();
            pictures[pass].push_back(picture);
        }
        if (pass == 0) {
            EXPECT_NE(s.staticBuffer, 0u);
            EXPECT_NE(s.streamBuffer, 0u);
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "draw " << i;
        EXPECT_NE(std::count(pictures[0][i].begin(), pictures[0][i].end(), 0), static_cast<long>(pictures[0][i].size()));
    }
}

TEST_F(SurfaceDraw, GrowingTheSurfacesMovesTheirBuffersWithoutDeletingThem) {
    InstallRecorder();
    BuildQuad(0, -1, -1, 1, 1, -3);
    engine->DrawObject(0, 0, 0, 0, false);
    const std::uint32_t name = Surface(0).staticBuffer;
    ASSERT_NE(name, 0u);
    ReadPicture();
    const std::vector<std::uint8_t> before = picture;
    engine->Slot(0)->surfaces.Reserve(600);  // a new block: the surface moves
    EXPECT_TRUE(Recorded().deletedBuffers.empty());
    EXPECT_EQ(Surface(0).staticBuffer, name);
    ClearScreen();
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();
    EXPECT_TRUE(picture == before);
    BuildQuad(0, -1, -1, 1, 1, -3);  // emptying the slot gives the name back, once
    ASSERT_EQ(Recorded().deletedBuffers.size(), 1u);
    EXPECT_EQ(Recorded().deletedBuffers[0], name);
}

TEST_F(SurfaceDraw, TheStaticBufferHoldsTheFrameAndARecompileDropsIt) {
    InstallRecorder();
    BuildQuad(0, -1, -1, 1, 1, -3);
    MeshObjectX& s = Surface(0);
    engine->SetTextureOffset(0.5f, 0);  // copy path first: the draw buffer gets offset coordinates
    engine->DrawObject(0, 0, 0, 0, false);
    engine->SetTextureOffset(0, 0);
    engine->DrawObject(0, 0, 0, 0, false);
    ASSERT_EQ(Recorded().uploads.size(), 2u);
    EXPECT_EQ(Recorded().uploads[0], s.drawBuffer.data);
    EXPECT_EQ(Recorded().uploads[1], s.frames[0].triangles.data);  // the vertices actually drawn
    EXPECT_EQ(s.drawBuffer[0].u, s.frames[0].triangles[0].u + 0.5f);  // offset once, not piled up
    engine->SetTextureOffset(0.5f, 0);
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(s.drawBuffer[0].u, s.frames[0].triangles[0].u + 0.5f);
    const std::uint32_t name = s.staticBuffer;
    s.ComputeNormals(true, false, false);  // a new normal pass compiles again
    EXPECT_EQ(s.staticBuffer, name);
    EXPECT_TRUE(Recorded().deletedBuffers.empty());
}

TEST_F(SurfaceDraw, TheStaticBufferKeepsFrameZeroAsFirstUploadedUntilClear) {
    InstallRecorder();
    BuildQuad(0, -1, -1, 0, 0, -3);
    MeshObjectX& s = Surface(0);
    engine->DrawObject(0, 0, 0, 0, false);
    const std::uint32_t name = s.staticBuffer;
    ASSERT_NE(name, 0u);
    ASSERT_EQ(Recorded().uploads.size(), 1u);
    // Frame 0 moved by 1 along x and compiled again: the buffer still holds the quad
    // where it was first uploaded, and is only bound.
    s.frames[0].offset[0] -= 1.0f / s.frames[0].scale[0];
    s.Compile();
    ASSERT_NEAR(s.frames[0].triangles[0].position[0], 0, 1e-5);
    ClearScreen();
    engine->DrawObject(0, 0, 0, 0, false);
    EXPECT_EQ(Recorded().uploads.size(), 1u);
    EXPECT_EQ(s.staticBuffer, name);
    EXPECT_TRUE(Recorded().deletedBuffers.empty());
    ReadPicture();
    const double x1 = Quantised(0, -1, 0), y1 = Quantised(0, -1, 0);
    EXPECT_EQ(Mismatches(Project(-1, -1, x1, y1, -3), kRed), 0);
    // Clearing the surface gives the buffer back; the next draw uploads the frame anew.
    s.Clear(false);
    ASSERT_EQ(Recorded().deletedBuffers.size(), 1u);
    EXPECT_EQ(Recorded().deletedBuffers[0], name);
}

TEST_F(SurfaceDraw, NothingIsDrawnWithoutVerticesOrOutsideTheTable) {
    InstallRecorder();
    engine->BeginObject(0, 1);
    engine->AddVertex(0, 0, -3, 0, 0, kRed);
    engine->EndObject();  // a built object without frames
    engine->DrawObject(0, 0, 0, 0, false);
    engine->DrawObject(1, 0, 0, 0, false);  // empty slot
    engine->DrawObject(-1, 0, 0, 0, false);
    engine->DrawObject(4096, 0, 0, 0, false);
    EXPECT_EQ(Recorded().drawArrays, 0);
}

TEST_F(SurfaceDraw, ATexturedObjectSamplesTheBoundSprite) {
    // A 2 x 1 sprite, green on the left half and blue on the right.
    std::uint32_t texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::uint8_t texels[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    renderer->sprites[5].texture = texture;
    renderer->BindTextures(5, -1, 0, nullptr);
    BuildQuad(0, -1, -1, 1, 1, -3, 0x00FFFFFF);
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();
    const Rect r = Project(-1, -1, Quantised(1, -1, 1), Quantised(1, -1, 1), -3);
    const int y = static_cast<int>((r.top + r.bottom) / 2);
    EXPECT_EQ(Pixel(static_cast<int>(r.left) + 5, y), 0x00FF00u);
    EXPECT_EQ(Pixel(static_cast<int>(r.right) - 5, y), 0xFF0000u);
    glDeleteTextures(1, &texture);
    renderer->sprites[5].texture = 0;
}

TEST_F(SurfaceDraw, TwoSpritesModulateOnTwoTextureUnits) {
    ASSERT_TRUE(Gl3d().multitexture);
    // A: red | green; B: white | black. Unit 0 samples A, unit 1 modulates with B.
    auto make = [](const std::uint8_t texels[8]) {
        std::uint32_t texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    const std::uint8_t a[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    const std::uint8_t b[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    renderer->sprites[5].texture = make(a);
    renderer->sprites[6].texture = make(b);
    renderer->BindTextures(5, 6, 0, nullptr);
    BuildQuad(0, -1, -1, 1, 1, -3, 0x00FFFFFF);
    engine->DrawObject(0, 0, 0, 0, false);
    ReadPicture();
    const Rect r = Project(-1, -1, Quantised(1, -1, 1), Quantised(1, -1, 1), -3);
    const int y = static_cast<int>((r.top + r.bottom) / 2);
    EXPECT_EQ(Pixel(static_cast<int>(r.left) + 5, y), kRed);
    EXPECT_EQ(Pixel(static_cast<int>(r.right) - 5, y), 0x000000u);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    glDeleteTextures(1, &renderer->sprites[5].texture);
    glDeleteTextures(1, &renderer->sprites[6].texture);
    renderer->sprites[5].texture = renderer->sprites[6].texture = 0;
}

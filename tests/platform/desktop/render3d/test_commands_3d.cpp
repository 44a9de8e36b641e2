/*
 * Drives the engine through the script-level 3D commands rather than its methods, then checks the
 * engine fields, command globals and GL state they leave behind. The fixture resets lastCullMode3D
 * and both object texture globals in SetUp and in TearDown, because these globals outlive a single
 * test.
 */
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render/renderer_backend.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::SceneTest;

class Commands3D : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        lastCullMode3D = 0;
        objectTextureA = objectTextureB = -1;
    }
    void TearDown() override {
        lastCullMode3D = 0;
        objectTextureA = objectTextureB = -1;
        SceneTest::TearDown();
    }
};

TEST_F(Commands3D, AProgramBuildsPlacesACameraAndDrawsAnObject) {
    BeginScene3D(1, 100, 60);
    SetCamera3D(0, 0, 5, 0, 0, 0);
    SetNormalMode3D(1);
    StartObjectBuild(12);
    // Four green corners of a 2 x 2 square on z = 0, centred on the origin the camera looks at, so
    // the window centre must come out green.
    AddObjectVertex(-1, -1, 0, 0, 0, 0x00FF00);
    AddObjectVertex(1, -1, 0, 0, 0, 0x00FF00);
    AddObjectVertex(-1, 1, 0, 0, 0, 0x00FF00);
    AddObjectVertex(1, 1, 0, 0, 0, 0x00FF00);
    FinishObjectBuild();
    PutObjectFrame(12, 0);
    ReadPicture();
    EXPECT_EQ(Pixel(160, 120), 0x00FF00u);  // the camera looks at the quad's centre
    EXPECT_EQ(Pixel(5, 5), 0x000000u);
    // Moved off to the left, out of the view: nothing more is drawn there.
    ClearScreen();
    // An x of -100 puts the square far to the side of the camera, so the centre pixel stays black.
    SetPosition3D(-100, 0, 0);
    PutObjectAnimated(12, 0, 0, 0, 0);
    ReadPicture();
    EXPECT_EQ(Pixel(160, 120), 0x000000u);
}

TEST_F(Commands3D, CullModeCommandTakesTheSignAndIsRemembered) {
    BeginScene3D(1, 100, 60);
    const struct {
        double in;
        int mode;
    } cases[] = {{0.5, 1}, {-0.0, 0}, {std::nan(""), -1}, {-3, -1}, {0, 0}};
    for (const auto& c : cases) {
        SetCullMode3D(c.in);
        EXPECT_EQ(engine->cullMode, c.mode) << c.in;
        EXPECT_EQ(lastCullMode3D, c.mode) << c.in;
    }
    // A new scene resets the remembered mode to 0 and leaves face culling disabled, even after
    // mode 1 was set.
    SetCullMode3D(1);
    BeginScene3D(1, 100, 60);
    EXPECT_EQ(lastCullMode3D, 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(Commands3D, BeginSceneUnbindsTheObjectTexturesAndFogColoursConvert) {
    // 3.9 is truncated to sprite 3, and the backend binds that same sprite.
    SetObjectTextures(3.9, 4);
    EXPECT_EQ(objectTextureA, 3);
    EXPECT_EQ(renderer->backend->boundSpriteA, 3);
    BeginScene3D(1, 100, 60);
    EXPECT_EQ(objectTextureA, -1);
    EXPECT_EQ(renderer->backend->boundSpriteA, -1);
    // 16777215 is 0xFFFFFF, white, so the blue component of the fog colour reads back as 1.0.
    SetFog3D(16777215, 0, 1, 2);
    GLfloat colour[4];
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    SetFog3D(-1, 0, 1, 2);  // -1 is 0xFFFFFFFF: fog off
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EndScene3D();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // back to the 2D state
}

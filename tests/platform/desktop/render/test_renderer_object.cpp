// The renderer object: its empty state, the sprite table, the texture binding and
// the 2D state every frame starts with, read back from a real GL context.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "tests/platform/desktop/display_fixture.h"

namespace corvane {
namespace {

using testing_support::DisplayTest;

// The fixture's renderer has no display yet, so every field still holds its constructed value. A
// target of -1 means drawing goes to the screen, and texture sizes of -1 mark a slot that holds no
// texture. The text vertex buffer has no storage, starts at a capacity of 512 and grows by 128.
TEST_F(DisplayTest, ConstructedEmpty) {
    OpenGLHalcyon& r = *renderer;
    EXPECT_EQ(r.currentTarget, -1);
    EXPECT_EQ(r.drawAlpha, 0.0f);
    EXPECT_EQ(r.spriteColourKey, 0x8000FFu);
    EXPECT_EQ(r.fontColourKey, 0u);
    EXPECT_EQ(r.backend->smoothing, 1);
    EXPECT_EQ(r.texturesCreated, 0);
    EXPECT_EQ(r.backend->window, host::kNoWindow);
    EXPECT_EQ(r.backend->glContext, host::kNoContext);
    EXPECT_EQ(r.backend->textVertices.data, nullptr);
    EXPECT_EQ(r.backend->textVertices.count, 0);
    EXPECT_EQ(r.backend->textVertices.capacity, 0);
    EXPECT_EQ(r.backend->textVertices.growthStep, 128);
    EXPECT_EQ(r.backend->textVertices.initialCapacity, 512);
    // Every slot is checked in one assertion, so the run stops at the first slot that is not empty
    // and names its number.
    for (int i = 0; i < kSpriteCount; ++i) {
        const SpriteSlot& s = r.sprites[i];
        ASSERT_TRUE(s.texture == 0 && s.secondTexture == 0 && s.textureWidth == -1 && s.textureHeight == -1 &&
                    s.imageWidth == 0 && s.imageHeight == 0 && s.frameWidth == 0 && s.frameHeight == 0 &&
                    !r.backend->alphaMasks[i])
            << "sprite " << i;
    }
    // Empty slots report 0 x 0, not their texture size of -1. The numbers cover the first slot, an
    // inner slot, the first font slot and the last slot.
    for (int n : {0, 1000, kFirstFontSprite, kSpriteCount - 1}) {
        std::int32_t w = -1, h = -1;
        r.SpriteDimensions(n, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    for (const BackgroundSlot& b : r.backend->backgrounds) EXPECT_EQ(b.tileColumns, 0);
    for (const OffscreenTarget& t : r.targets) EXPECT_EQ(t.sprite, 0);
    // The three fields are OR-ed, so the result is zero only when the name, width and height are
    // all zero.
    for (const TargetFramebuffer& f : r.backend->framebuffers) EXPECT_EQ(f.framebuffer | f.width | f.height, 0u);
}

// One call sets both keys, so sprites and fonts cannot hold different keys after it.
TEST_F(DisplayTest, ColourKeyIsSharedBySpritesAndFonts) {
    renderer->SetColourKey(0x00FF00);
    EXPECT_EQ(renderer->spriteColourKey, 0x00FF00u);
    EXPECT_EQ(renderer->fontColourKey, 0x00FF00u);
}

// PolygonBuffer is global state and needs no display. Its first Append allocates the initial 512
// entries. InitPolygonBuffer then leaves it with no storage at all, not just a count of zero.
TEST(PolygonBufferTest, StartsEmptyAndIsEmptiedAgain) {
    EXPECT_EQ(PolygonBuffer.count, 0);
    EXPECT_EQ(PolygonBuffer.growthStep, 128);
    EXPECT_EQ(PolygonBuffer.initialCapacity, 512);
    PolygonBuffer.Append(PolygonVertex{1, 2, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(PolygonBuffer.capacity, 512);
    InitPolygonBuffer();
    EXPECT_EQ(PolygonBuffer.data, nullptr);
    EXPECT_EQ(PolygonBuffer.count, 0);
    EXPECT_EQ(PolygonBuffer.capacity, 0);
}

// Each test here gets a 320 x 240 display. CreateDisplay answers 1 when that works, and the tests
// below rely on the GL context it makes.
class RendererTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    }
    // A texture name of the context, for a slot to hold.
    static GLuint NewTexture() {
        // Makes a 1 x 1 white texture and unbinds it again, so any binding a test reads back was
        // made by the renderer.
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        const std::uint32_t texel = 0xFFFFFFFF;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    // Gives a slot two live GL names, a 64 x 64 texture size with a smaller image size, and a
    // zeroed 64 x 64 alpha mask. The freeing code then has real textures and a mask to release.
    void FillSprite(int n, int w, int h) {
        SpriteSlot& s = renderer->sprites[n];
        s.texture = NewTexture();
        s.secondTexture = NewTexture();
        s.textureWidth = 64;
        s.textureHeight = 64;
        s.imageWidth = static_cast<std::int16_t>(w);
        s.imageHeight = static_cast<std::int16_t>(h);
        renderer->backend->alphaMasks[n].reset(new std::uint8_t[64 * 64]());
    }
    // Texture unit `unit`: whether 2D texturing is on and the texture bound.
    static bool UnitEnabled(int unit, GLuint* bound = nullptr) {
        // Queries go to the active unit, so this switches to `unit` and then back to unit 0. Later
        // GL calls in the test then still act on unit 0.
        glActiveTexture(GL_TEXTURE0 + unit);
        const bool on = glIsEnabled(GL_TEXTURE_2D);
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        if (bound) *bound = static_cast<GLuint>(name);
        glActiveTexture(GL_TEXTURE0);
        return on;
    }
};

// Freeing deletes both GL names and the alpha mask and puts the sizes back to the empty mark. The
// frame size set by the sprite's owner is kept.
TEST_F(RendererTest, FreeSpriteDeletesTexturesAndKeepsTheFrameSize) {
    FillSprite(5, 40, 20);
    renderer->sprites[5].frameWidth = 10;
    renderer->sprites[5].frameHeight = 10;
    const GLuint first = renderer->sprites[5].texture;
    const GLuint second = renderer->sprites[5].secondTexture;
    std::int32_t w = 0, h = 0;
    // The dimensions are the image size, 40 x 20, not the 64 x 64 texture size.
    renderer->SpriteDimensions(5, w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);

    renderer->FreeSprite(5);
    const SpriteSlot& s = renderer->sprites[5];
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_FALSE(glIsTexture(second));
    EXPECT_EQ(s.texture, 0u);
    EXPECT_EQ(s.secondTexture, 0u);
    EXPECT_EQ(s.textureWidth, -1);
    EXPECT_EQ(s.textureHeight, -1);
    EXPECT_EQ(s.imageWidth, 0);
    EXPECT_EQ(s.imageHeight, 0);
    EXPECT_EQ(s.frameWidth, 10);
    EXPECT_EQ(s.frameHeight, 10);
    EXPECT_FALSE(renderer->backend->alphaMasks[5]);
}

// Four slots are filled: the first, an inner one, the saved-screen slot and the last. Two
// backgrounds are grabbed from the screen so that tile textures exist to be deleted.
TEST_F(RendererTest, FreeAllImagesEmptiesEverySpriteAndBackground) {
    for (int n : {0, 6, kSavedScreenSprite, kSpriteCount - 1}) FillSprite(n, 8, 8);
    const GLuint kept = renderer->sprites[6].texture;
    renderer->GrabBackground(0);
    renderer->GrabBackground(3);
    ASSERT_NE(renderer->backend->backgrounds[0].tileColumns, 0);
    const GLuint tile = renderer->backend->backgrounds[3].tileTextures[0][0];
    ASSERT_TRUE(glIsTexture(tile));

    renderer->FreeAllImages();
    for (int n : {0, 6, kSavedScreenSprite, kSpriteCount - 1}) {
        EXPECT_EQ(renderer->sprites[n].texture, 0u) << n;
        EXPECT_EQ(renderer->sprites[n].textureWidth, -1) << n;
        EXPECT_FALSE(renderer->backend->alphaMasks[n]) << n;
    }
    EXPECT_FALSE(glIsTexture(kept));
    EXPECT_FALSE(glIsTexture(tile));
    for (const BackgroundSlot& b : renderer->backend->backgrounds) EXPECT_EQ(b.tileColumns, 0);
}

// GL counts viewport y from the bottom, so the set-up flips it. For 10, 20, 100, 50 the GL y is
// 240 - 20 - 50 = 170. A width or height below 1 makes the viewport the whole 320 x 240 screen,
// still at the given corner: 5, 5 gives 240 - 5 - 240 = -5. viewportX and viewportY keep the
// values asked for.
TEST_F(RendererTest, ViewportTableWithTopLeftOrigin) {
    struct Case {
        std::int32_t x, y, w, h;
        GLint viewport[4];
        std::int32_t unitsW, unitsH;
    };
    const Case cases[] = {
        {10, 20, 100, 50, {10, 170, 100, 50}, 100, 50},
        {0, 0, 0, 0, {0, 0, 320, 240}, 320, 240},
        {5, 5, 0, 30, {5, -5, 320, 240}, 320, 240},  // a width below 1 covers the screen
        {0, 0, 64, -1, {0, 0, 320, 240}, 320, 240},
    };
    for (const Case& c : cases) {
        renderer->SetViewport2D(c.x, c.y, c.w, c.h);
        GLint v[4] = {};
        glGetIntegerv(GL_VIEWPORT, v);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.viewport[i]) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(renderer->viewportX, c.x);
        EXPECT_EQ(renderer->viewportY, c.y);
        EXPECT_EQ(renderer->viewportWidth, c.unitsW);
        EXPECT_EQ(renderer->viewportHeight, c.unitsH);
        // One unit per pixel, x to the right, y downward from the top-left corner.
        GLfloat p[16];
        // The matrix is read column-major. p[0] = 2 / width, for example 0.02 for 100 units. p[5]
        // is negative, which turns y downward, and p[12] = -1 with p[13] = 1 move the origin to
        // the top-left corner.
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        EXPECT_FLOAT_EQ(p[0], 2.0f / c.unitsW);
        EXPECT_FLOAT_EQ(p[5], -2.0f / c.unitsH);
        EXPECT_FLOAT_EQ(p[10], -1.0f);
        EXPECT_FLOAT_EQ(p[12], -1.0f);
        EXPECT_FLOAT_EQ(p[13], 1.0f);
        EXPECT_FLOAT_EQ(p[15], 1.0f);
    }
}

// Each state below is set away from its 2D value, so the test shows which ones SetViewport2D puts
// back.
TEST_F(RendererTest, ViewportSetUpRestoresTheWhole2DState) {
    // A frame that changed everything it could.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 0);
    glMatrixMode(GL_TEXTURE);  // the set-up must leave the modelview matrix current
    for (GLenum cap : {GL_DEPTH_TEST, GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
                       GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING, GL_COLOR_MATERIAL, GL_DITHER,
                       GL_BLEND})
        glEnable(cap);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glFrontFace(GL_CW);
    glAlphaFunc(GL_ALWAYS, 0.5f);
    glShadeModel(GL_SMOOTH);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glClearColor(1, 1, 1, 0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // A bound sprite and smoothing switched off are also changed, so the set-up must undo them
    // too.
    FillSprite(3, 8, 8);
    renderer->BindTextures(3, 3, 0, nullptr);
    renderer->backend->smoothing = 0;

    renderer->SetViewport2D(0, 0, 0, 0);

    for (GLenum cap : {GL_DEPTH_TEST, GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
                       GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING, GL_COLOR_MATERIAL, GL_DITHER})
        EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));  // blending is the frame end's to switch off
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLint i = 0;
    glGetIntegerv(GL_FRONT_FACE, &i);
    EXPECT_EQ(i, GL_CCW);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &i);
    EXPECT_EQ(i, GL_GREATER);
    GLfloat f = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &f);
    // With GL_GREATER and 0.05, fragments whose alpha is 0.05 or less are dropped. This is how
    // fully transparent texels vanish.
    EXPECT_NEAR(f, 0.05f, 1e-6);
    glGetIntegerv(GL_SHADE_MODEL, &i);
    EXPECT_EQ(i, GL_FLAT);
    glGetIntegerv(GL_MATRIX_MODE, &i);
    EXPECT_EQ(i, GL_MODELVIEW);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &i);
    EXPECT_EQ(i, GL_FASTEST);
    glGetIntegerv(GL_POLYGON_SMOOTH_HINT, &i);
    EXPECT_EQ(i, GL_FASTEST);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    // A sum of 4 means the current colour is opaque white.
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_EQ(c[0] + c[1] + c[2], 0.0f);
    EXPECT_EQ(c[3], 1.0f);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The identity matrix has its ones at 0, 5, 10 and 15, which is every k with k % 5 == 0. The
    // earlier translation must be gone.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    // Texturing off on both units, nothing bound for polygons and text.
    EXPECT_FALSE(UnitEnabled(0));
    EXPECT_FALSE(UnitEnabled(1));
    // lastBoundSprite and boundSpriteA of -1 record that nothing is bound, so the next binding
    // cannot be skipped as a repeat.
    EXPECT_EQ(lastBoundSprite, -1);
    EXPECT_EQ(renderer->backend->boundSpriteA, -1);
    EXPECT_EQ(renderer->backend->smoothing, 1);
}

TEST_F(RendererTest, BindTexturesPutsOneOrTwoSpritesOnTheUnits) {
    // The two-unit cases need the multitexture entry point, which the following test takes away.
    ASSERT_NE(glExtensions.glActiveTextureARB, nullptr);
    FillSprite(3, 8, 8);
    FillSprite(7, 8, 8);
    const SpriteSlot& a = renderer->sprites[3];
    const SpriteSlot& b = renderer->sprites[7];
    GLuint bound = 0;

    // A B of -1 binds only A, on unit 0, and leaves unit 1 switched off.
    renderer->BindTextures(3, -1, 0, nullptr);
    EXPECT_TRUE(UnitEnabled(0, &bound));
    EXPECT_EQ(bound, a.texture);
    EXPECT_FALSE(UnitEnabled(1));
    EXPECT_EQ(lastBoundSprite, 3);

    // Two sprites: A on unit 1, B on unit 0.
    renderer->BindTextures(3, 7, 0, nullptr);
    EXPECT_TRUE(UnitEnabled(1, &bound));
    EXPECT_EQ(bound, a.texture);
    EXPECT_TRUE(UnitEnabled(0, &bound));
    EXPECT_EQ(bound, b.texture);
    EXPECT_EQ(renderer->backend->boundSpriteA, 3);
    EXPECT_EQ(renderer->backend->boundSpriteB, 7);

    // The mipmapped copies.
    renderer->BindTextures(7, -1, 5, nullptr);
    EXPECT_EQ(renderer->backend->boundSecondTexture, 1u);
    UnitEnabled(0, &bound);
    EXPECT_EQ(bound, b.secondTexture);

    // Texture names of a table instead of the sprites' own.
    const std::uint32_t table[] = {b.texture, a.secondTexture};
    renderer->BindTextures(1, -1, 0, table);
    EXPECT_TRUE(UnitEnabled(0, &bound));
    EXPECT_EQ(bound, a.secondTexture);
    EXPECT_EQ(lastBoundSprite, 1);

    // A number outside the table binds no picture.
    renderer->BindTextures(70000, -1, 0, nullptr);
    EXPECT_TRUE(UnitEnabled(0, &bound));
    EXPECT_EQ(bound, 0u);

    // An A of -1 switches texturing off on both units, even though B names a sprite.
    renderer->BindTextures(-1, 7, 0, nullptr);
    EXPECT_FALSE(UnitEnabled(0));
    EXPECT_FALSE(UnitEnabled(1));
    EXPECT_EQ(lastBoundSprite, -1);
}

TEST_F(RendererTest, WithoutMultitextureOneUnitAndColourMaterial) {
    FillSprite(3, 8, 8);
    // The entry point is restored at the end of the test, because other tests rely on multitexture
    // being there.
    void* const saved = glExtensions.glActiveTextureARB;
    glExtensions.glActiveTextureARB = nullptr;
    // Colour material is switched off first, so the test can show that the binding turns it back
    // on.
    glDisable(GL_COLOR_MATERIAL);
    // Without multitexture only A is bound, on unit 0, and B is ignored.
    renderer->BindTextures(3, 7, 0, nullptr);
    GLuint bound = 0;
    EXPECT_TRUE(UnitEnabled(0, &bound));
    EXPECT_EQ(bound, renderer->sprites[3].texture);
    // In the multitexture test the set-up left colour material off. Here it stays on after
    // SetViewport2D, while texturing is still switched off.
    renderer->SetViewport2D(0, 0, 0, 0);
    EXPECT_FALSE(UnitEnabled(0));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));  // switched on again by the binding
    glExtensions.glActiveTextureARB = saved;
}

}  // namespace
}  // namespace corvane

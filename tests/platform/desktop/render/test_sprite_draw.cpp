// Sprites, animation frames and polygons drawn on a real GL context and read back
// through the renderer's own ReadPixel: whole-pixel draws exactly, turned and
// zoomed ones by where their parts land.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "tests/support/draw_fixture.h"

namespace corvane {
namespace {

using testing_support::DrawTest;
using testing_support::Joined;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::PictureFromRows;
using Rows = std::vector<std::string>;

const Rows kPicture = {
    "RGBW",
    "GBWR",
    "BWRG",
};

TEST_F(DrawTest, SpriteAtRoundsItsCornerUp) {
    PutPicture(0, PictureFromRows(kPicture));
    renderer->DrawSpriteAt(0, 10.2f, 20.7f);
    const Rows expected = {
        "......",
        ".RGBW.",
        ".GBWR.",
        ".BWRG.",
        "......",
    };
    EXPECT_EQ(Joined(Region(10, 20, 6, 5)), Joined(expected));
}

TEST_F(DrawTest, TransparentTexelsLeaveTheScreenAsItWas) {
    FillScreen(kWhite);
    PutPicture(7, PictureFromRows({"R R", " G ", "B B"}));
    renderer->DrawSpriteAt(7, 50, 60);
    EXPECT_EQ(Joined(Region(50, 60, 3, 3)), Joined({"RWR", "WGW", "BWB"}));
}

TEST_F(DrawTest, StretchedMirroredAndTurnedAway) {
    PutPicture(0, PictureFromRows({"RG", "BW"}));
    renderer->SetSmoothing(0);
    renderer->DrawSpriteStretched(0, 10, 10, 4, 4);
    EXPECT_EQ(Joined(Region(10, 10, 4, 4)), Joined({"RRGG", "RRGG", "BBWW", "BBWW"}));

    // A negative width reaches left from x and mirrors the picture.
    renderer->DrawSpriteStretched(0, 40, 10, -4, 2);
    EXPECT_EQ(Joined(Region(35, 10, 6, 2)), Joined({".GGRR.", ".WWBB."}));
    // A negative height alone mirrors it top to bottom.
    renderer->DrawSpriteStretched(0, 60, 20, 2, -2);
    EXPECT_EQ(Joined(Region(60, 17, 2, 4)), Joined({"..", "BW", "RG", ".."}));
    // Both negative: the quad faces away and is culled.
    renderer->DrawSpriteStretched(0, 90, 20, -2, -2);
    EXPECT_EQ(CountOther(80, 10, 20, 20, kBlack), 0);
}

TEST_F(DrawTest, FreeAndOutOfTableSprites) {
    // A free slot draws nothing at its own size...
    renderer->DrawSpriteAt(9, 10, 10);
    renderer->DrawSpriteRotoZoom(9, 10, 10, 45, 3);
    EXPECT_EQ(CountOther(0, 0, 40, 40, kBlack), 0);
    // ...and a stretched draw of it is a rectangle in the current colour.
    renderer->DrawSpriteStretched(9, 10, 10, 3, 2);
    EXPECT_EQ(Joined(Region(9, 9, 5, 4)), Joined({".....", ".WWW.", ".WWW.", "....."}));
    // Numbers outside the table draw nothing at all.
    for (std::int32_t n : {-1, 65536, 70000}) {
        renderer->DrawSpriteStretched(n, 100, 100, 10, 10);
        renderer->DrawSpriteAt(n, 100, 100);
        renderer->SetFrameSize(n, 1, 1);
        renderer->DrawFrameAt(n, 0, 100, 100);
    }
    EXPECT_EQ(CountOther(95, 95, 20, 20, kBlack), 0);
}

TEST_F(DrawTest, RotoZoomTurnsCounterClockwiseAboutTheCentre) {
    // Left half red, right half green.
    PutPicture(0, PictureFromRows({"RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "RRRRGGGG",
                                   "RRRRGGGG", "RRRRGGGG"}));
    renderer->SetSmoothing(0);
    renderer->DrawSpriteRotoZoom(0, 100, 100, 0, 1);
    EXPECT_EQ(renderer->ReadPixel(101, 104), kRed);
    EXPECT_EQ(renderer->ReadPixel(106, 104), kGreen);

    // 90 degrees: the right edge turns to the top.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawSpriteRotoZoom(0, 100, 100, 90, 1);
    EXPECT_EQ(renderer->ReadPixel(104, 101), kGreen);
    EXPECT_EQ(renderer->ReadPixel(104, 106), kRed);

    // Zoom 2 doubles it about the same centre (104, 104): 96 to 112.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawSpriteRotoZoom(0, 100, 100, 0, 2);
    EXPECT_EQ(renderer->ReadPixel(97, 104), kRed);
    EXPECT_EQ(renderer->ReadPixel(110, 104), kGreen);
    EXPECT_EQ(renderer->ReadPixel(93, 104), kBlack);
    EXPECT_EQ(renderer->ReadPixel(114, 104), kBlack);
}

// 40 x 20 in frames of 10 x 10: 4 columns, 2 rows; each frame one colour with a
// white top-left pixel to show its orientation.
Rows FrameSheet() {
    const char colours[8] = {'R', 'G', 'B', 'Y', 'G', 'R', 'Y', 'B'};
    Rows rows(20, std::string(40, ' '));
    for (int f = 0; f < 8; ++f)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                rows[(f / 4) * 10 + y][(f % 4) * 10 + x] = (x == 0 && y == 0) ? 'W' : colours[f];
    return rows;
}

TEST_F(DrawTest, FrameGridRunsLeftToRightThenDown) {
    PutPicture(3, PictureFromRows(FrameSheet()));
    renderer->SetFrameSize(3, 10, 10);
    // Frame 5: column 1, row 1 (red with its white corner).
    renderer->DrawFrameAt(3, 5, 50.5f, 60);
    EXPECT_EQ(renderer->ReadPixel(51, 60), kWhite);
    EXPECT_EQ(CountOther(52, 60, 9, 10, kRed), 0);
    EXPECT_EQ(CountOther(51, 61, 10, 9, kRed), 0);
    EXPECT_EQ(renderer->ReadPixel(50, 60), kBlack);
    EXPECT_EQ(renderer->ReadPixel(61, 69), kBlack);

    // Turned by 0 and stretched to its own size, the frame lands on the same pixels
    // (nearest filtering: the stretched quad's far edges reach 0.1 pixel further,
    // which linear filtering would show).
    renderer->SetSmoothing(0);
    for (int way = 0; way < 2; ++way) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (way == 0) renderer->DrawFrameRotoZoom(3, 2, 100, 100, 0, 1);
        else renderer->DrawFrameStretched(3, 2, 100, 100, 10, 10);
        EXPECT_EQ(renderer->ReadPixel(100, 100), kWhite) << way;
        EXPECT_EQ(CountOther(101, 100, 9, 10, kBlue), 0) << way;
        EXPECT_EQ(CountOther(90, 90, 10, 30, kBlack), 0) << way;
        EXPECT_EQ(CountOther(110, 90, 10, 30, kBlack), 0) << way;
    }

    // Stretched to twice its size: the white corner is 2 x 2.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawFrameStretched(3, 7, 20, 20, 20, 20);
    EXPECT_EQ(Joined(Region(20, 20, 3, 3)), Joined({"WWB", "WWB", "BBB"}));
    EXPECT_EQ(CountOther(22, 22, 18, 18, kBlue), 0);
    EXPECT_EQ(renderer->ReadPixel(40, 30), kBlack);

    // A negative size turns the frame's quad away: nothing is drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawFrameStretched(3, 7, 60, 60, -20, 20);
    renderer->DrawFrameStretched(3, 7, 60, 60, 20, -20);
    EXPECT_EQ(CountOther(30, 30, 60, 60, kBlack), 0);
}

TEST_F(DrawTest, FrameRotoZoomTurnsTheFrameAboutItsCentre) {
    PutPicture(3, PictureFromRows(FrameSheet()));
    renderer->SetFrameSize(3, 10, 10);
    renderer->SetSmoothing(0);
    // 90 degrees counter-clockwise: the top-left corner goes to the bottom-left.
    renderer->DrawFrameRotoZoom(3, 1, 100, 100, 90, 1);
    EXPECT_EQ(renderer->ReadPixel(100, 109), kWhite);
    EXPECT_EQ(renderer->ReadPixel(105, 105), kGreen);
    EXPECT_EQ(renderer->ReadPixel(100, 100), kGreen);
}

TEST_F(DrawTest, FramesNeedAGridThatFitsThePicture) {
    // Narrower and shorter than one frame, and negative frame sizes: nothing drawn.
    struct Case {
        int pictureW, pictureH, frameW, frameH;
    };
    for (const Case c : {Case{8, 8, 10, 10}, Case{40, 8, 10, 10}, Case{8, 40, 10, 10}, Case{40, 40, -10, 10},
                         Case{40, 40, 10, 0}}) {
        PutPicture(4, PictureFromRows(Rows(c.pictureH, std::string(c.pictureW, 'W'))));
        renderer->SetFrameSize(4, c.frameW, c.frameH);
        renderer->DrawFrameAt(4, 0, 10, 10);
        renderer->DrawFrameAt(4, 3, 10, 10);
        renderer->DrawFrameRotoZoom(4, 1, 10, 10, 30, 2);
        renderer->DrawFrameStretched(4, 0, 10, 10, 30, 30);
        EXPECT_EQ(CountOther(0, 0, 70, 70, kBlack), 0) << c.pictureW << "x" << c.pictureH << " frames " << c.frameW
                                                        << "x" << c.frameH;
    }
    // A freed sprite keeps its frame size but has no picture: nothing either.
    renderer->FreeSprite(4);
    renderer->SetFrameSize(4, 10, 10);
    renderer->DrawFrameAt(4, 0, 10, 10);
    EXPECT_EQ(CountOther(0, 0, 40, 40, kBlack), 0);
}

TEST_F(DrawTest, UntexturedPolygonInItsVertexColours) {
    // Counter-clockwise on the screen is the front face.
    renderer->BeginPolygon(-1);
    renderer->AddPolygonVertex(20, 20, 0, 0, kRed);
    renderer->AddPolygonVertex(20, 40, 0, 0, kRed);
    renderer->AddPolygonVertex(50, 40, 0, 0, kRed);
    renderer->AddPolygonVertex(50, 20, 0, 0, kRed);
    renderer->DrawPolygon();
    EXPECT_EQ(CountOther(20, 20, 30, 20, kRed), 0);
    EXPECT_EQ(renderer->ReadPixel(19, 30), kBlack);
    EXPECT_EQ(renderer->ReadPixel(50, 30), kBlack);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    // The buffer is kept: drawing again draws the same polygon.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawPolygon();
    EXPECT_EQ(CountOther(20, 20, 30, 20, kRed), 0);
    EXPECT_EQ(PolygonBuffer.count, 4);
}

TEST_F(DrawTest, AVertexInTheColourKeyFadesOut) {
    renderer->drawAlpha = 0.8f;
    renderer->BeginPolygon(-1);
    renderer->AddPolygonVertex(100, 100, 0, 0, kGreen);
    renderer->AddPolygonVertex(100, 200, 0, 0, kGreen);
    renderer->AddPolygonVertex(200, 200, 0, 0, renderer->spriteColourKey);
    renderer->AddPolygonVertex(200, 100, 0, 0, kGreen);
    EXPECT_EQ(PolygonBuffer[2].alpha, 0.0f);  // whatever the draw alpha
    EXPECT_EQ(PolygonBuffer[0].alpha, 0.8f);
    renderer->DrawPolygon();
    // Near the key corner the alpha falls below the alpha test's 0.05.
    EXPECT_EQ(renderer->ReadPixel(198, 198), kBlack);
    EXPECT_NE(renderer->ReadPixel(102, 102), kBlack);
}

TEST_F(DrawTest, TexturedPolygonMapsPicturePixels) {
    PutPicture(2, PictureFromRows(kPicture));
    renderer->SetSmoothing(0);
    renderer->BeginPolygon(2);
    // Texture coordinates are picture pixels from the top-left.
    renderer->AddPolygonVertex(30, 30, 0, 0, kWhite);
    renderer->AddPolygonVertex(30, 33, 0, 3, kWhite);
    renderer->AddPolygonVertex(34, 33, 4, 3, kWhite);
    renderer->AddPolygonVertex(34, 30, 4, 0, kWhite);
    renderer->DrawPolygon();
    EXPECT_EQ(Joined(Region(30, 30, 4, 3)), Joined(kPicture));
}

TEST_F(DrawTest, PolygonBufferGrowsAndIsReused) {
    InitPolygonBuffer();
    renderer->BeginPolygon(-1);
    EXPECT_EQ(PolygonBuffer.capacity, 512);
    for (int i = 0; i < 600; ++i) renderer->AddPolygonVertex(i % 320, i % 240, 0, 0, kWhite);
    EXPECT_EQ(PolygonBuffer.count, 600);
    EXPECT_EQ(PolygonBuffer.capacity, 640);
    renderer->BeginPolygon(-1);
    EXPECT_EQ(PolygonBuffer.count, 0);
    EXPECT_EQ(PolygonBuffer.capacity, 640);
}

TEST_F(DrawTest, DrawAlphaBlendsSprites) {
    PutPicture(0, PictureFromRows({"WW", "WW"}));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.5f);
    renderer->DrawSpriteAt(0, 5, 5);
    const std::uint32_t grey = renderer->ReadPixel(5, 5);
    EXPECT_NEAR(static_cast<int>(grey & 0xFF), 128, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
}

TEST_F(DrawTest, SmoothingPicksTheFilterOfEachDraw) {
    PutPicture(0, PictureFromRows({"RG", "BW"}));
    GLint filter = 0;
    renderer->SetSmoothing(0);
    renderer->DrawSpriteAt(0, 0, 0);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    renderer->SetSmoothing(1);
    renderer->DrawSpriteAt(0, 0, 0);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    renderer->SetSmoothing(0);
    renderer->SetViewport2D(0, 0, 0, 0);
    EXPECT_EQ(renderer->backend->smoothing, 1);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Texture units as GL holds them: whether 2D texturing is on and what is bound.
struct UnitState {
    bool on = false;
    GLint bound = 0;
};
UnitState Unit(int unit) {
    GLint saved = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved);
    glActiveTexture(GL_TEXTURE0 + unit);
    UnitState s{glIsEnabled(GL_TEXTURE_2D) != 0, 0};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
    glActiveTexture(static_cast<GLenum>(saved));
    return s;
}

TEST_F(DrawTest, SpriteAfterSpriteLeavesTheSameUnitsAsTheFullBinding) {
    PutPicture(3, testing_support::PictureFromRows({"R"}));
    PutPicture(4, testing_support::PictureFromRows({"G"}));
    // Two sprites turn unit 1 on; the next single sprite must turn it off again.
    renderer->BindTextures(3, 4, 0, nullptr);
    EXPECT_TRUE(Unit(1).on);
    renderer->DrawSpriteAt(4, 0, 0);
    EXPECT_FALSE(Unit(1).on);
    EXPECT_TRUE(Unit(0).on);
    EXPECT_EQ(Unit(0).bound, static_cast<GLint>(renderer->sprites[4].texture));
    renderer->DrawSpriteAt(3, 1, 0);
    EXPECT_EQ(Unit(0).bound, static_cast<GLint>(renderer->sprites[3].texture));
    EXPECT_FALSE(Unit(1).on);
    // Another unit left active by someone else: the binding still lands on unit 0.
    glActiveTexture(GL_TEXTURE1);
    renderer->DrawSpriteAt(4, 2, 0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(Unit(0).bound, static_cast<GLint>(renderer->sprites[4].texture));
    EXPECT_EQ(Unit(1).bound, static_cast<GLint>(renderer->sprites[3].texture));  // from the two-sprite binding
    EXPECT_FALSE(Unit(1).on);
    EXPECT_EQ(renderer->ReadPixel(0, 0), testing_support::kGreen);
    EXPECT_EQ(renderer->ReadPixel(1, 0), testing_support::kRed);
    EXPECT_EQ(renderer->ReadPixel(2, 0), testing_support::kGreen);
    renderer->BindTextures(-1, -1, 0, nullptr);
    EXPECT_FALSE(Unit(0).on);
    EXPECT_FALSE(Unit(1).on);
}

}  // namespace
}  // namespace corvane

// Object sets on the desktop: their pictures become GL textures of the slot's own
// table, and every later load into the slot gives exactly those names back.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <cstring>

#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx3d/commands_3d_files.h"
#include "gfx3d/halcyon3d.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"
#include "tests/support/files_test_support.h"
#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;

// Each texture name passed to the recording DeleteTextures lands here, zeros included; SetUp
// clears it so a test sees only its own deletions.
std::vector<GLuint>& Deleted() {
    static std::vector<GLuint> names;
    return names;
}

// Copy of the entry point table in force before the recorder's DeleteTextures is swapped in, so
// forwarding reaches the real deletion and does not call RecordDeleteTextures again.
corvane::Gl3dEntryPoints realTable;

// Records first and deletes after, so the list also holds names GL then frees.
void APIENTRY RecordDeleteTextures(GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) Deleted().push_back(names[i]);
    realTable.DeleteTextures(n, names);
}

class ObjectSetTextures : public render3d_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Deleted().clear();
        // The copy into realTable must come after InstallRecorder and before the recorder's
        // DeleteTextures is replaced and installed; taken later, it would point back at
        // RecordDeleteTextures and recurse.
        InstallRecorder();
        realTable = corvane::Gl3d();
        recorder.DeleteTextures = &RecordDeleteTextures;
        corvane::InstallGl3dEntryPoints(&recorder);
        dir = glintmaze_test::TempDir() + "models/";
        std::filesystem::create_directories(dir);
        // Both pictures have power-of-two sizes, so the texture sizes checked later (8 by 2) equal
        // the picture sizes.
        ASSERT_TRUE(image_test::Convert("-size 4x4 xc:red BMP3:'" + dir + "a.bmp'"));
        ASSERT_TRUE(image_test::Convert("-size 8x2 xc:blue '" + dir + "b.png'"));
        // A single triangle, saved as wheel.ddd, is the model both entries of the set load.
        engine->BeginObject(4000, 1);
        engine->AddVertex(0, 0, 0, 0, 0, 0xFFFFFF);
        engine->AddVertex(1, 0, 0, 1, 0, 0xFFFFFF);
        engine->AddVertex(0, 1, 0, 0, 1, 0xFFFFFF);
        engine->EndObject();
        wheel = dir + "wheel.ddd";
        ASSERT_TRUE(engine->SaveObject(wheel.c_str(), 4000));
        set = dir + "set.ddw";
        // Three pictures, the third absent on disk; object 1 names texture 2 and object 2 names
        // texture 3 through its "ta" key.
        glintmaze_test::WriteFile(set, ";DDW\r\n[textures]\r\ncount=3\r\n1=a.bmp\r\n2=b.png\r\n3=missing.bmp\r\n"
                                       "[objects]\r\ncount=2\r\n1=wheel.ddd\r\n1ta=2\r\n2=wheel.ddd\r\n2ta=3\r\n");
    }

    void TearDown() override {
        // Only the packed-container test sets generalContainer, so the other tests skip this
        // release.
        if (corvane::runtime.generalContainer != nullptr)
            corvane::ReleaseResourceContainer(corvane::runtime.generalContainer);
        SceneTest::TearDown();
    }

    // Copies the slot's table so the names survive a later load into the same slot.
    std::vector<GLuint> Table(int object) {
        const ObjectSlot& slot = *engine->Slot(object);
        return std::vector<GLuint>(slot.setTextures.data, slot.setTextures.data + slot.setTextures.count);
    }

    std::string dir, wheel, set;
};

TEST_F(ObjectSetTextures, PicturesBecomeTexturesOfTheSlot) {
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 5));
    const std::vector<GLuint> table = Table(5);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NE(table[0], 0u);
    EXPECT_NE(table[1], 0u);
    EXPECT_NE(table[0], table[1]);
    EXPECT_EQ(table[2], 0u);  // the picture is missing: no texture
    EXPECT_TRUE(glIsTexture(table[0]));
    EXPECT_TRUE(glIsTexture(table[1]));
    // The PNG's texture has the picture's power-of-two size.
    glBindTexture(GL_TEXTURE_2D, table[1]);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    glBindTexture(GL_TEXTURE_2D, 0);
    const ObjectSlot& slot = *engine->Slot(5);
    ASSERT_EQ(slot.surfaces.count, 2);
    // The surface keeps the set's number less one: "1ta=2" gives 1 and "2ta=3" gives 2.
    EXPECT_EQ(slot.surfaces[0].textureA, 1);
    EXPECT_EQ(slot.surfaces[1].textureA, 2);
    // A load into an empty slot has no old textures to free.
    EXPECT_TRUE(Deleted().empty());
}

TEST_F(ObjectSetTextures, ReloadingFreesExactlyTheOldTextures) {
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 5));
    const std::vector<GLuint> first = Table(5);
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 5));
    const std::vector<GLuint> second = Table(5);
    // Only names the set made go back (an entry without a texture deletes nothing).
    std::vector<GLuint> deleted;
    // The missing picture's entry is 0; any zero that reaches DeleteTextures is dropped before
    // comparing.
    for (GLuint n : Deleted())
        if (n != 0) deleted.push_back(n);
    EXPECT_EQ(deleted, std::vector<GLuint>({first[0], first[1]}));
    // GL may hand an old name out again for the second load, so only names absent from the new
    // table must have stopped being textures.
    for (GLuint old : {first[0], first[1]}) {
        if (std::find(second.begin(), second.end(), old) == second.end()) {
            EXPECT_FALSE(glIsTexture(old));
        }
    }
    EXPECT_TRUE(glIsTexture(second[0]));
    EXPECT_TRUE(glIsTexture(second[1]));

    // A single object in the same slot leaves no texture of the set behind.
    Deleted().clear();
    // A plain object in the slot frees the set's table and clears objectSet.
    ASSERT_TRUE(engine->LoadObject(wheel.c_str(), 5));
    EXPECT_TRUE(Table(5).empty());
    EXPECT_FALSE(glIsTexture(second[0]));
    EXPECT_FALSE(glIsTexture(second[1]));
    EXPECT_EQ(engine->Slot(5)->objectSet, 0);
}

TEST_F(ObjectSetTextures, SetDrawsWithItsOwnTextures) {
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 5));
    engine->BeginScene(1, 100, 60);
    engine->SetCamera(0, 0, 3, 0, 0, 0);
    engine->DrawObject(5, 0, 0, 0, false);
    // Two surfaces, one triangle each.
    EXPECT_EQ(render3d_test::Recorded().drawnVertices, 6);
}

TEST_F(ObjectSetTextures, EachSurfaceDrawsWithTheSetTextureItNames) {
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 5));
    ObjectSlot& slot = *engine->Slot(5);
    // Both surfaces are the same triangle: the first one drawn is the one seen.
    struct Case {
        std::int32_t texture;
        std::uint32_t colour;
    };
    // A number outside the set's list draws untextured, in the white vertex colour.
    const Case cases[] = {{0, 0x0000FFu}, {3, 0xFFFFFFu}, {-1, 0xFFFFFFu}};
    for (const Case& c : cases) {
        slot.surfaces[0].textureA = c.texture;
        ClearScreen();
        engine->BeginScene(1, 100, 60);
        // Looking straight down at (0.25, 0.25), which lies inside the triangle (0,0) (1,0) (0,1),
        // so the window centre shows it.
        engine->SetCamera(0.25f, 0.25f, 3, 0.25f, 0.25f, 0);
        engine->DrawObject(5, 0, 0, 0, false);
        ReadPicture();
        EXPECT_EQ(Pixel(160, 120), c.colour) << c.texture;
    }
}

TEST_F(ObjectSetTextures, SetAndPicturesFromAPackedContainer) {
    using files_test::PackLzo1;
    // The entry names pics\a.bmp while the container stores A.BMP; the test expects a texture made
    // from it anyway.
    const std::string description = ";DDW\r\n[textures]\r\ncount=1\r\n1=pics\\a.bmp\r\n"
                                    "[objects]\r\ncount=1\r\n1=wheel.ddd\r\n1ta=1\r\n";
    const std::string pak = glintmaze_test::TempDir() + "pack.sbx";
    glintmaze_test::WriteFile(pak, files_test::BuildContainer(
                                       {{"set.ddw", PackLzo1(description)},
                                        {"A.BMP", PackLzo1(glintmaze_test::ReadFile(dir + "a.bmp"))},
                                        {"wheel.ddd", PackLzo1(glintmaze_test::ReadFile(wheel))}},
                                       true));
    // With containerPath set, LoadObjectFile reads the set, the picture and the model from the
    // pack; TearDown releases it.
    corvane::runtime.generalContainer = new corvane::ResourceContainer;
    std::strcpy(corvane::runtime.generalContainer->containerPath, pak.c_str());
    ASSERT_EQ(corvane::LoadObjectFile("set.ddw", 6), 1.0);
    const std::vector<GLuint> table = Table(6);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_NE(table[0], 0u);
    EXPECT_TRUE(glIsTexture(table[0]));
    const ObjectSlot& slot = *engine->Slot(6);
    ASSERT_EQ(slot.surfaces.count, 1);
    // triangles holds one entry per vertex: one triangle gives 3.
    EXPECT_EQ(slot.surfaces[0].frames[0].triangles.count, 3);
    // "1ta=1" less one gives 0.
    EXPECT_EQ(slot.surfaces[0].textureA, 0);
}

}  // namespace

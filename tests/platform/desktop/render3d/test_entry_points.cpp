/*
 * Checks how the 3D GL entry-point table is filled. A fake lookup returns a dummy address for
 * every name except a chosen set. With it, the test checks that each optional group turns on only
 * when its extension is listed as a whole word and none of its functions is missing, and that each
 * group flag agrees with its pointers. It also checks that with no table installed the engine's GL
 * operations run without a context. On a real display, it checks that the flags match the
 * context's extension string.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/desktop/render3d/gl3d_entry_points.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;

namespace {

// Names that FakeLookup reports as absent; set for each case and cleared at the end so later tests
// see a full lookup.
std::set<std::string> missing;

// Its address serves as the non-null result for every name that is found.
void Dummy() {}

// Hands out a non-null address for every name except those in `missing`.
void* FakeLookup(const char* name) {
    return missing.count(name) ? nullptr : reinterpret_cast<void*>(&Dummy);
}

}  // namespace

TEST(Gl3dEntryPoints, EachGroupNeedsItsOwnExtensionAndAllItsFunctions) {
    const struct {
        const char* extensions;
        std::set<std::string> missing;
        bool core, multitexture, vertexBuffers, shaderObjects;
    } cases[] = {
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_ARB_shader_objects", {}, true, true, true, true},
        // Vertex buffers are not part of multitexture.
        {"GL_ARB_multitexture", {}, true, true, false, false},
        {"GL_ARB_vertex_buffer_object", {}, true, false, true, false},
        // A name that only starts like the extension's is not the extension.
        {"GL_ARB_multitexture_extra GL_ARB_vertex_buffer_objectX", {}, true, false, false, false},
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glBindBufferARB"}, true, true, false, false},
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glClientActiveTextureARB"}, true, false, true, false},
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", {"glDrawArrays"}, false, false, false, false},
        {nullptr, {}, true, false, false, false},
    };
    // In the table, a missing glDrawArrays turns core off and every group with it; a missing
    // glClientActiveTextureARB turns off only multitexture; a null extension string leaves only
    // core.
    for (const auto& c : cases) {
        missing = c.missing;
        Gl3dEntryPoints t;
        LoadGl3dEntryPoints(t, &FakeLookup, c.extensions);
        SCOPED_TRACE(c.extensions ? c.extensions : "(none)");
        EXPECT_EQ(t.core, c.core);
        // Beyond the expected flags, each flag must agree with the pointers: a group that is off
        // has null pointers, and one that is on has them set.
        EXPECT_EQ(t.core, t.DrawArrays != nullptr && t.Enable != nullptr);
        EXPECT_EQ(t.multitexture, c.multitexture);
        EXPECT_EQ(t.multitexture, t.ActiveTextureARB != nullptr);
        EXPECT_EQ(t.multitexture, t.MultiTexCoord2fARB != nullptr);
        EXPECT_EQ(t.vertexBuffers, c.vertexBuffers);
        EXPECT_EQ(t.vertexBuffers, t.GenBuffersARB != nullptr);
        EXPECT_EQ(t.vertexBuffers, t.DeleteBuffersARB != nullptr);
        EXPECT_EQ(t.shaderObjects, c.shaderObjects);
        EXPECT_EQ(t.shaderObjects, t.UseProgramObjectARB != nullptr);
    }
    missing.clear();
}

TEST(Gl3dEntryPoints, WithoutAContextNothingIsOffered) {
    InstallGl3dEntryPoints(nullptr);
    const Gl3dEntryPoints& t = Gl3d();
    EXPECT_FALSE(t.core);
    EXPECT_EQ(t.DrawArrays, nullptr);
    // The engine's GL operations then do nothing at all.
    Halcyon3D engine(nullptr);
    engine.BeginScene(1, 100, 60);
    engine.SetFog(0, 0, 0, 0);
    engine.ClearDepthBuffer();
    // ReleaseGlNames still zeroes the buffer name with no context installed.
    MeshObjectX s;
    s.staticBuffer = 3;
    s.ReleaseGlNames();
    EXPECT_EQ(s.staticBuffer, 0u);
}

class Gl3dOnTheDisplay : public render3d_test::SceneTest {};

TEST_F(Gl3dOnTheDisplay, TheStrictLookupFillsTheTableFromTheContext) {
    const Gl3dEntryPoints& t = Gl3d();
    ASSERT_TRUE(t.core);
    // glGetString needs a current context, which SceneTest::SetUp creates through the display.
    const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Padding the list and the name with spaces makes the match whole-word, so
    // GL_ARB_multitexture_extra does not count as GL_ARB_multitexture.
    auto has = [&](const std::string& name) { return (" " + list + " ").find(" " + name + " ") != std::string::npos; };
    EXPECT_EQ(t.multitexture, has("GL_ARB_multitexture"));
    EXPECT_EQ(t.vertexBuffers, has("GL_ARB_vertex_buffer_object"));
    EXPECT_EQ(t.shaderObjects, has("GL_ARB_shader_objects"));
}

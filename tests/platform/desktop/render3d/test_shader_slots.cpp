// Shader slots on the real GL: a constant-colour shader and its uniform, seen in the
// picture read back; logs of failures.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::SceneTest;

namespace {

std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}
void Collect(const char* text) { Logged().push_back(text); }

std::vector<GLhandleARB>& Deleted() {
    static std::vector<GLhandleARB> handles;
    return handles;
}
PFNGLDELETEOBJECTARBPROC realDelete = nullptr;
void APIENTRY RecordDelete(GLhandleARB handle) {
    Deleted().push_back(handle);
    realDelete(handle);
}

class ShaderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Logged().clear();
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/";
        Write("flat.vert", "void main() { gl_Position = ftransform(); }\n");
        Write("level.frag", "uniform float level;\nvoid main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }\n");
        Write("broken.frag", "void main() { this is not glsl }\n");
        StartObjectBuild(1);
        AddObjectVertex(-1, -1, 0, 0, 0, 0xFFFFFF);
        AddObjectVertex(1, -1, 0, 0, 0, 0xFFFFFF);
        AddObjectVertex(-1, 1, 0, 0, 0, 0xFFFFFF);
        AddObjectVertex(1, 1, 0, 0, 0, 0xFFFFFF);
        FinishObjectBuild();
    }
    void TearDown() override {
        UseShader3D(-1);
        SceneTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder + name) << text; }
    std::string Path(const std::string& name) const { return folder + name; }
    std::uint32_t DrawAndReadCentre() {
        ClearScreen();
        BeginScene3D(1, 100, 60);
        SetCamera3D(0, 0, 4, 0, 0, 0);
        PutObjectFrame(1, 0);
        ReadPicture();
        return Pixel(160, 120);
    }
    std::string folder;
};

TEST_F(ShaderTest, ConstantColourShaderAndItsUniform) {
    if (!Gl3d().shaderObjects) GTEST_SKIP() << "no shader objects";
    EXPECT_EQ(LoadShaderFiles(3, RuntimeString(Path("flat.vert").c_str()), RuntimeString(Path("level.frag").c_str())),
              1.0);
    UseShader3D(3);
    SetShaderFloat3D(RuntimeString("level"), 1.0);
    EXPECT_EQ(DrawAndReadCentre(), 0x0000FFu);
    SetShaderFloat3D(RuntimeString("level"), 0.5);
    const std::uint32_t half = DrawAndReadCentre();
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 1);
    EXPECT_EQ(half & 0xFFFF00, 0u);
    SetShaderFloat3D(RuntimeString("no such uniform"), 0.0);  // nothing happens
    EXPECT_NEAR(static_cast<int>(DrawAndReadCentre() & 0xFF), 128, 1);
    // Back to the fixed pipeline: the white square.
    UseShader3D(-1);
    EXPECT_GE(engine->currentShader, 255u);
    EXPECT_EQ(DrawAndReadCentre(), 0xFFFFFFu);
}

TEST_F(ShaderTest, FragmentStageAloneAndReloadingTheSlot) {
    if (!Gl3d().shaderObjects) GTEST_SKIP() << "no shader objects";
    recorder = Gl3d();
    realDelete = recorder.DeleteObjectARB;
    recorder.DeleteObjectARB = &RecordDelete;
    InstallGl3dEntryPoints(&recorder);
    Deleted().clear();
    ASSERT_EQ(engine->LoadShader(254, "", Path("level.frag").c_str(), &Collect), 1);
    const ShaderSlot first = engine->shaderSlots[254];
    EXPECT_EQ(first.vertexShader, 0u);
    EXPECT_TRUE(Deleted().empty());
    ASSERT_EQ(engine->LoadShader(254, nullptr, Path("level.frag").c_str(), &Collect), 1);
    EXPECT_NE(engine->shaderSlots[254].program, 0u);
    // The first program and its shader went before the new ones were made.
    EXPECT_EQ(Deleted(), (std::vector<GLhandleARB>{first.program, first.fragmentShader}));
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ShaderTest, FailuresAnswerZeroAndAreLogged) {
    if (!Gl3d().shaderObjects) GTEST_SKIP() << "no shader objects";
    EXPECT_EQ(engine->LoadShader(255, Path("flat.vert").c_str(), Path("level.frag").c_str(), &Collect), 0);
    EXPECT_TRUE(Logged().empty());
    // A compile error is logged; the link then fails too.
    Logged().clear();
    EXPECT_EQ(engine->LoadShader(2, Path("flat.vert").c_str(), Path("broken.frag").c_str(), &Collect), 0);
    EXPECT_GE(Logged().size(), 1u);
    // No stage at all.
    EXPECT_EQ(engine->LoadShader(4, "", "", &Collect), 0);
    EXPECT_EQ(engine->shaderSlots[4].program, 0u);
}

TEST_F(ShaderTest, AFileThatCannotBeReadLeavesItsStageOutSilently) {
    if (!Gl3d().shaderObjects) GTEST_SKIP() << "no shader objects";
    // A vertex file that does not exist, and a folder in its place: the fragment stage
    // alone is linked, and nothing is logged.
    const std::string folderName = Path("shader-folder.vert");
    ASSERT_EQ(::mkdir(folderName.c_str(), 0700) == 0 || errno == EEXIST, true);
    for (const std::string& vertex : {Path("missing.vert"), folderName}) {
        Logged().clear();
        EXPECT_EQ(engine->LoadShader(1, vertex.c_str(), Path("level.frag").c_str(), &Collect), 1) << vertex;
        EXPECT_TRUE(Logged().empty()) << Logged().front();
        EXPECT_EQ(engine->shaderSlots[1].vertexShader, 0u);
        EXPECT_NE(engine->shaderSlots[1].fragmentShader, 0u);
        EXPECT_NE(engine->shaderSlots[1].program, 0u);
    }
    // Neither stage readable: no program, failure, still no message.
    Logged().clear();
    EXPECT_EQ(engine->LoadShader(1, Path("missing.vert").c_str(), Path("missing.frag").c_str(), &Collect), 0);
    EXPECT_EQ(engine->shaderSlots[1].program, 0u);
    EXPECT_TRUE(Logged().empty());
    // The program works: the fragment shader colours the square.
    UseShader3D(1);
    SetShaderFloat3D(RuntimeString("level"), 1.0);
    EXPECT_EQ(DrawAndReadCentre(), 0xFFFFFFu);  // slot 1 lost its program on the last load
    ASSERT_EQ(engine->LoadShader(1, Path("missing.vert").c_str(), Path("level.frag").c_str(), &Collect), 1);
    UseShader3D(1);
    SetShaderFloat3D(RuntimeString("level"), 1.0);
    EXPECT_EQ(DrawAndReadCentre(), 0x0000FFu);
}

TEST_F(ShaderTest, WithoutShaderObjectsLoadingSaysSoOnce) {
    recorder = Gl3d();
    recorder.shaderObjects = false;
    InstallGl3dEntryPoints(&recorder);
    shaderSupportNoticePending = true;  // as at the start of a run
    EXPECT_EQ(engine->LoadShader(1, nullptr, nullptr, nullptr), 0);  // no logger: nobody told yet
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(engine->LoadShader(1, Path("flat.vert").c_str(), Path("level.frag").c_str(), &Collect), 0);
    EXPECT_EQ(engine->LoadShader(1, Path("flat.vert").c_str(), Path("level.frag").c_str(), &Collect), 0);
    EXPECT_EQ(Logged(), std::vector<std::string>{"No OpenGL 2.0 Shader Support"});
    EXPECT_FALSE(shaderSupportNoticePending);
    UseShader3D(3);
    EXPECT_EQ(engine->currentShader, 255u);  // selecting does nothing at all
}

}  // namespace

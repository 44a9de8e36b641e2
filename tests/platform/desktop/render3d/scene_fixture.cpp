/*
 * Sets up and tears down a 320 x 240 display with a Halcyon3D engine registered in the runtime. It
 * can also swap the engine's GL entry-point table for a copy whose DrawArrays, MultMatrixf and,
 * when kept, buffer calls first log into one shared Recording and then forward to the real table.
 * The wrappers are free functions, so they reach the real table and the Recording through
 * file-scope state. InstallRecorder must therefore fill `real` before any wrapped call runs, and
 * SetUp empties the Recording so each test starts from zero.
 */
#include "tests/platform/desktop/render3d/scene_fixture.h"

#include "core/runtime_state.h"

namespace render3d_test {

namespace {

// Copy of the table in force when InstallRecorder ran; every wrapper forwards to it.
corvane::Gl3dEntryPoints real;

void APIENTRY RecordDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++Recorded().drawArrays;
    // Counts are summed across calls, so draws of 6 and then 36 vertices leave drawnVertices at
    // 42.
    Recorded().drawnVertices += count;
    real.DrawArrays(mode, first, count);
}

void APIENTRY RecordDeleteBuffers(GLsizei n, const GLuint* names) {
    // Each name is logged in the order given, before the real delete runs.
    for (GLsizei i = 0; i < n; ++i) Recorded().deletedBuffers.push_back(names[i]);
    real.DeleteBuffersARB(n, names);
}

void APIENTRY RecordBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
    // Only the data pointer is kept, not the bytes behind it.
    Recorded().uploads.push_back(data);
    real.BufferDataARB(target, size, data, usage);
}

void APIENTRY RecordMultMatrix(const GLfloat* m) {
    // The 16 floats are copied out, so the matrix can still be inspected after the caller's
    // storage changes.
    Recorded().multMatrices.emplace_back(m, m + 16);
    real.MultMatrixf(m);
}

}  // namespace

Recording& Recorded() {
    // One Recording for the whole process, shared by every wrapper and every test.
    static Recording recording;
    return recording;
}

void SceneTest::SetUp() {
    DisplayTest::SetUp();
    // ReadPicture and Pixel hard-code this 320 x 240 size.
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    corvane::runtime.renderer = renderer.get();
    renderer->drawAlpha = 1.0f;
    renderer->SetViewport2D(0, 0, 0, 0);
    corvane::objectBeingBuilt = -1;
    engine = std::make_unique<corvane::Halcyon3D>(renderer.get());
    corvane::runtime.engine3D = engine.get();
    // Emptied at each SetUp because the Recording is a process-wide static.
    Recorded() = Recording();
    ClearScreen();
}

void SceneTest::TearDown() {
    corvane::runtime.engine3D = nullptr;
    engine.reset();
    // The installed table may point at this fixture's `recorder` member, so it is reset before the
    // fixture goes away.
    corvane::InstallGl3dEntryPoints(nullptr);
    corvane::runtime.renderer = nullptr;
    corvane::objectBeingBuilt = -1;
    DisplayTest::TearDown();
}

void SceneTest::InstallRecorder(bool vertexBuffers) {
    real = corvane::Gl3d();
    ASSERT_TRUE(real.core);
    recorder = real;
    recorder.DrawArrays = &RecordDrawArrays;
    recorder.MultMatrixf = &RecordMultMatrix;
    // Buffer wrappers go in only when asked for and when the real table has that group; otherwise
    // the whole group is nulled and flagged off, so the engine sees no vertex buffer support.
    if (vertexBuffers && real.vertexBuffers) {
        recorder.DeleteBuffersARB = &RecordDeleteBuffers;
        recorder.BufferDataARB = &RecordBufferData;
    } else {
        recorder.vertexBuffers = false;
        recorder.GenBuffersARB = nullptr;
        recorder.BindBufferARB = nullptr;
        recorder.BufferDataARB = nullptr;
        recorder.DeleteBuffersARB = nullptr;
    }
    corvane::InstallGl3dEntryPoints(&recorder);
}

void SceneTest::ClearScreen() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SceneTest::ReadPicture() {
    // Resized and zeroed on each read: 3 bytes per pixel, 230400 bytes in all.
    picture.assign(320 * 240 * 3, 0);
    glReadBuffer(GL_BACK);
    // Alignment 1 keeps each row at exactly 320 * 3 = 960 bytes with no padding, which Pixel's
    // index assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
}

std::uint32_t SceneTest::Pixel(int x, int y) const {
    // GL rows start at the bottom, so y is flipped: Pixel(0, 0) reads row 239 at offset 239 * 320
    // * 3 = 229440.
    const std::uint8_t* p = &picture[(static_cast<size_t>(239 - y) * 320 + x) * 3];
    // Red goes into the low byte, giving 0x00BBGGRR, so pure green reads as 0x00FF00.
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

}  // namespace render3d_test

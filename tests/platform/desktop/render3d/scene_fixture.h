// A 320 x 240 window with its GL context, an engine drawing on it, the picture read
// back whole, and a recorder that wraps chosen entry points of the real table.
#pragma once

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"
#include "tests/platform/desktop/display_fixture.h"

namespace render3d_test {

// What the recorder saw since it was installed.
struct Recording {
    int drawArrays = 0;
    int drawnVertices = 0;
    std::vector<std::uint32_t> deletedBuffers;
    std::vector<const void*> uploads;  // data of every BufferDataARB
    std::vector<std::vector<float>> multMatrices;
};
Recording& Recorded();

class SceneTest : public corvane::testing_support::DisplayTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The real table with recording wrappers; `vertexBuffers` false drops that group.
    void InstallRecorder(bool vertexBuffers = true);
    // Colour (0x00BBGGRR) of window pixel (x, y), top-left based.
    std::uint32_t Pixel(int x, int y) const;
    void ReadPicture();
    void ClearScreen();

    std::unique_ptr<corvane::Halcyon3D> engine;
    std::vector<std::uint8_t> picture;  // RGB rows, bottom row first
    corvane::Gl3dEntryPoints recorder;
};

}  // namespace render3d_test

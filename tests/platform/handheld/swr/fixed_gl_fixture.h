// A fixture that gives every test the GL layer's global record in a known state,
// with buffers of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"

namespace corvane::swr_test {

class FixedGLTest : public testing::Test {
protected:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;
    std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(kWidth * kHeight, 0);
    std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kWidth * kHeight, 0xFFFF);

    void SetUp() override {
        FixedGLState& s = fixedGLState;
        s.projection = FixedMatrix{};
        for (FixedMatrix& m : s.modelviewStack) m = FixedMatrix{};
        s.combined = FixedMatrix{};
        s.stackDepth = 0;
        s.pipeline.rasterizer = &s.rasterizer;
        s.pipeline.drawRoutine = nullptr;
        s.pipeline.SetCullMode(2);
        FixedGL::BindTexture(nullptr, 0, 0);
        FixedGL::Viewport(0, 0, 0, 0);
        FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    }

    void TearDown() override {
        // The buffers die with the fixture; leave no pointer to them behind.
        fixedGLState.pipeline.rasterizer = &fixedGLState.rasterizer;
        FixedGL::InitContext(nullptr, nullptr, 0, 0);
    }
};

}  // namespace corvane::swr_test

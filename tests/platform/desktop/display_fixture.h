// A renderer with a real window and OpenGL context on the test's X display.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_faults.h"

namespace corvane::testing_support {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        renderer = std::make_unique<OpenGLHalcyon>();
        runtime.renderer = nullptr;  // owned here, not by the runtime
    }
    void TearDown() override {
        renderer.reset();
        host::Faults() = host::HostFaults{};
    }
    std::unique_ptr<OpenGLHalcyon> renderer;
};

}  // namespace corvane::testing_support

// An engine object of its own for each test, installed as the runtime's engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/runtime_state.h"
#include "gfx3d/halcyon3d.h"

namespace gfx3d_test {

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        corvane::objectBeingBuilt = -1;
        engine = std::make_unique<corvane::Halcyon3D>(nullptr);
        corvane::runtime.engine3D = engine.get();
    }
    void TearDown() override {
        corvane::runtime.engine3D = nullptr;
        corvane::objectBeingBuilt = -1;
        engine.reset();
    }

    // The first surface of slot `object` (which must have one).
    corvane::MeshObjectX& Surface(int object) { return engine->Slot(object)->surfaces[0]; }

    std::unique_ptr<corvane::Halcyon3D> engine;
};

}  // namespace gfx3d_test

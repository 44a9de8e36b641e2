// What a 3D scene changes in the engine, and the state every scene start must put
// back; both programs' scene starts are held against it.
#pragma once

#include <gtest/gtest.h>

#include "gfx3d/halcyon3d.h"

namespace corvane::scene_start {

// Leaves the settings of a scene that drew: a pushed and moved transform, culling,
// a texture offset, sphere mapping and the effect light.
inline void ChangeSceneSettings(Halcyon3D& engine) {
    engine.PushTransform();
    engine.SetPosition(100, 0, 0);
    engine.SetCullMode(1);
    engine.SetTextureOffset(0.25f, 0.5f);
    engine.sphereMapping = 1;
    engine.effectLightOn = 1;
}

// No sphere mapping, effect light, culling or texture offset; the transform stack at
// its identity entry; the camera at the origin looking down -z.
inline void ExpectSceneStartState(const Halcyon3D& engine) {
    EXPECT_EQ(engine.sphereMapping, 0);
    EXPECT_EQ(engine.effectLightOn, 0);
    EXPECT_EQ(engine.cullMode, 0);
    EXPECT_EQ(engine.textureOffset[0], 0.0f);
    EXPECT_EQ(engine.textureOffset[1], 0.0f);
    EXPECT_EQ(engine.transformIndex, 0);
    EXPECT_EQ(engine.transforms[0].translation[0], 0.0f);
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(engine.cameraEye[k], eye[k]) << k;
        EXPECT_EQ(engine.cameraTarget[k], target[k]) << k;
    }
}

}  // namespace corvane::scene_start

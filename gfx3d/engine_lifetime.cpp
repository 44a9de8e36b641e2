// The 3D engine's part in the program's life: made at start-up, never deleted (it
// ends with the process), its shadow pass finished at every frame end.
#include "gfx3d/engine_lifetime.h"

#include "core/runtime_state.h"
#include "gfx3d/halcyon3d.h"

namespace corvane {

void Start3DEngine() {
    // A second start-up in the same process keeps the engine and binds it to the new
    // renderer.
    if (runtime.engine3D)
        runtime.engine3D->renderer = runtime.renderer;
    else
        runtime.engine3D = new Halcyon3D(runtime.renderer);
}

void EndShadowPass() {
    if (runtime.engine3D) runtime.engine3D->SetShadowPass(0);
}

}  // namespace corvane

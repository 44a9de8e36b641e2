// The 3D engine's part in the program's life.
#pragma once

namespace corvane {

// Makes the 3D engine once; it is never deleted (a later start-up binds it to the
// new renderer).
void Start3DEngine();
// Finishes a stencil-shadow pass the 3D commands left open.
void EndShadowPass();

}  // namespace corvane

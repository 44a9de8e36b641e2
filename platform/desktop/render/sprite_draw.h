// The one quad every sprite, frame, tile and rectangle is drawn with.
#pragma once

namespace corvane {

// One corner of a quad: screen pixels and texture coordinates.
struct QuadCorner {
    float x = 0, y = 0, u = 0, v = 0;
};

// One GL_QUADS quad, each corner's texture coordinate before its vertex.
void DrawTexturedQuad(const QuadCorner (&corners)[4]);

}  // namespace corvane

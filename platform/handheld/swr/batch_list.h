// The records of a batch: converted vertices and the triangle indices into them.
#pragma once

#include <cstdint>

#include "platform/handheld/swr/grow_array.h"

namespace corvane {

// One vertex in 16.16, read by the geometry pipeline as stream 0 with a stride of
// 44 bytes.
struct BatchVertex {
    std::int32_t x, y, z;
    std::int32_t nx, ny, nz;
    std::int32_t red, green, blue;  // 1.0 = full intensity
    std::int32_t u, v;
};
static_assert(sizeof(BatchVertex) == 44, "the pipeline reads vertices with a stride of 44 bytes");

// A numbered batch list. The index array is declared after the vertex array so
// that destruction frees the indices first.
struct BatchList {
    swr::GrowArray<BatchVertex> vertices;
    swr::GrowArray<std::int32_t> indices;  // three vertex numbers per triangle
    std::int32_t hasTexCoords = 0;
    std::int32_t hasColours = 0;
    std::int32_t hasNormals = 0;
    // Set while the number is deleted and waits to be reserved again.
    std::int32_t released = 0;
};

}  // namespace corvane

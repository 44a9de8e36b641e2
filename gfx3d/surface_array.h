// The surfaces of an object slot: a growable array of meshes held by value.
//
// It grows by the runtime's rule (first block at the initial capacity, then whole
// steps past the count asked for), but growing MOVES each surface: the new place
// takes over the old one's GL buffer and texture names, and the old place gives
// them up before it is destroyed, so nothing is released twice or leaked.
#pragma once

#include <cstdint>
#include <new>

#include "core/grow_array.h"
#include "gfx3d/mesh_object.h"

namespace corvane {

struct SurfaceArray {
    MeshObjectX* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t growthStep = 128;
    std::int32_t initialCapacity = 512;

    SurfaceArray() = default;
    SurfaceArray(const SurfaceArray&) = delete;
    // Copies the surfaces; the copies hold no GL names (they make their own when drawn).
    SurfaceArray& operator=(const SurfaceArray& source) {
        if (this == &source) return *this;
        count = 0;
        Reserve(source.count);
        for (std::int32_t i = 0; i < source.count; ++i) {
            data[i] = source.data[i];
            data[i].staticBuffer = data[i].streamBuffer = data[i].rampTexture = 0;
            count = i + 1;
        }
        return *this;
    }
    ~SurfaceArray() { Free(); }

    void Reserve(std::int32_t n) {
        if (capacity > n) return;
        std::int64_t newCapacity = initialCapacity;
        if (initialCapacity < n) newCapacity = static_cast<std::int64_t>(growthStep) * (n / growthStep + 1);
        if (newCapacity > INT32_MAX) GrowArrayStorageFailed();
        MeshObjectX* block = new (std::nothrow) MeshObjectX[static_cast<std::size_t>(newCapacity)];
        if (block == nullptr) GrowArrayStorageFailed();
        if (data != nullptr) {
            for (std::int32_t i = 0; i < count; ++i) {
                block[i] = data[i];
                data[i].staticBuffer = data[i].streamBuffer = data[i].rampTexture = 0;
            }
            delete[] data;
        }
        data = block;
        capacity = static_cast<std::int32_t>(newCapacity);
    }

    // Every surface cleared with its memory and GL names released; no block.
    void Free() {
        for (std::int32_t i = 0; i < count; ++i) data[i].Clear(true);
        delete[] data;
        data = nullptr;
        count = 0;
        capacity = 0;
    }

    MeshObjectX& operator[](std::int32_t i) { return data[i]; }
    const MeshObjectX& operator[](std::int32_t i) const { return data[i]; }
};

}  // namespace corvane

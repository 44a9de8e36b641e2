// Batch lists and array drawing: numbered lists recorded once, the temporary
// batch of DrawArrays, and the drawing of one batch.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/routines/texture_formats.h"
#include "platform/handheld/swr/vertex_format.h"

namespace corvane::FixedGL {

namespace {

// The routine set of one vertex format and depth setting.
template <int F, int Z>
void InstallRoutines(FixedGLState& s) {
    s.pipeline.SelectDrawRoutine<F>();
    s.rasterizer.SelectShader<F, Z>();
}

using Installer = void (*)(FixedGLState&);
constexpr Installer kRoutineTable[swr::VertexFormatCount][2] = {
    {&InstallRoutines<0, 0>, &InstallRoutines<0, 1>}, {&InstallRoutines<1, 0>, &InstallRoutines<1, 1>},
    {&InstallRoutines<2, 0>, &InstallRoutines<2, 1>}, {&InstallRoutines<3, 0>, &InstallRoutines<3, 1>},
    {&InstallRoutines<4, 0>, &InstallRoutines<4, 1>}, {&InstallRoutines<5, 0>, &InstallRoutines<5, 1>},
    {&InstallRoutines<6, 0>, &InstallRoutines<6, 1>}, {&InstallRoutines<7, 0>, &InstallRoutines<7, 1>},
};

// The temporary batch: constructed at the first DrawArrays and kept between
// calls, so steady drawing allocates nothing. It is never destroyed: its storage
// is released at exit by FreeArrayBatch, registered when it is constructed (a
// destructor as well would free the storage twice).
alignas(BatchList) unsigned char arrayBatchStorage[sizeof(BatchList)];

BatchList& ArrayBatch() {
    static BatchList* const batch = [] {
        BatchList* b = new (arrayBatchStorage) BatchList;
        std::atexit(&FreeArrayBatch);
        return b;
    }();
    return *batch;
}

bool IsList(std::int32_t list) {
    return list >= 0 && list < fixedGLState.batchLists.count && fixedGLState.batchLists.data[list].released == 0;
}

// The first of n consecutive deleted numbers, or -1.
std::int32_t FindReleasedRun(const swr::GrowArray<BatchList>& table, std::int32_t n) {
    std::int32_t run = 0;
    for (std::int32_t k = 0; k < table.count; ++k) {
        run = table.data[k].released != 0 ? run + 1 : 0;
        if (run == n) return k - n + 1;
    }
    return -1;
}

// Index step for vertex i: the triangles that vertex completes.
bool AppendTriangle(swr::GrowArray<std::int32_t>& indices, std::int32_t a, std::int32_t b, std::int32_t c) {
    return indices.Append(a) && indices.Append(b) && indices.Append(c);
}

bool IndexStep(swr::GrowArray<std::int32_t>& indices, std::int32_t primitive, std::int32_t i) {
    switch (primitive) {
        case Triangles: return i % 3 != 2 || AppendTriangle(indices, i - 2, i - 1, i);
        case TriangleFan: return i < 2 || AppendTriangle(indices, 0, i - 1, i);
        case TriangleStrip:
            // Odd triangles are turned round so every one keeps the first one's winding.
            if (i < 2) return true;
            return (i % 2 == 0) ? AppendTriangle(indices, i - 2, i - 1, i) : AppendTriangle(indices, i - 1, i - 2, i);
        default: return true;
    }
}

}  // namespace

std::int32_t GenBatchLists(std::int32_t n) {
    swr::GrowArray<BatchList>& table = fixedGLState.batchLists;
    // Deleted numbers are answered again first, so that meshes compiled over and
    // over keep the table's size.
    if (n > 0) {
        const std::int32_t reused = FindReleasedRun(table, n);
        if (reused >= 0) {
            for (std::int32_t k = reused; k < reused + n; ++k) table.data[k].released = 0;
            return reused;
        }
    }
    const std::int32_t first = table.count;
    const std::int64_t total = static_cast<std::int64_t>(first) + (n > 0 ? n : 0);
    // A table that cannot grow reserves nothing: the numbers answered stay
    // invalid and every operation ignores them.
    if (total > INT32_MAX || !table.Reserve(static_cast<std::int32_t>(total))) return first;
    table.count = static_cast<std::int32_t>(total);
    return first;
}

void DeleteBatchLists(std::int32_t first, std::int32_t count) {
    if (count <= 0) return;
    FixedGLState& s = fixedGLState;
    swr::GrowArray<BatchList>& table = s.batchLists;
    const std::int64_t from = first > 0 ? first : 0;
    const std::int64_t to = static_cast<std::int64_t>(first) + count;
    for (std::int64_t k = from; k < to && k < table.count; ++k) {
        BatchList& l = table.data[k];
        if (s.listBeingBuilt == k) s.listBeingBuilt = -1;
        l.indices.Release();
        l.vertices.Release();
        l.released = 1;
    }
    // Deleted numbers at the end of the table are dropped from it altogether.
    while (table.count > 0 && table.data[table.count - 1].released != 0) {
        table.data[table.count - 1].released = 0;
        --table.count;
    }
}

void BeginBatchList(std::int32_t list) {
    if (!IsList(list)) return;
    BatchList& l = fixedGLState.batchLists.data[list];
    l.vertices.count = 0;
    l.indices.count = 0;
    fixedGLState.listBeingBuilt = list;
}

void EndBatchList() { fixedGLState.listBeingBuilt = -1; }

void CallBatchLists(std::int32_t first, std::int32_t count) {
    if (count <= 0) return;
    const std::int64_t from = first > 0 ? first : 0;
    const std::int64_t to = static_cast<std::int64_t>(first) + count;
    for (std::int64_t k = from; k < to && k < fixedGLState.batchLists.count; ++k) {
        DrawBatch(&fixedGLState.batchLists.data[k]);  // looked up afresh for every list
    }
}

void DrawArrays(std::int32_t primitive, std::int32_t vertexCount, const float* data, std::int32_t hasZ,
                std::int32_t hasNormals, std::int32_t hasTexCoords, std::int32_t hasColours,
                std::int32_t colourSlots) {
    BatchList& batch = ArrayBatch();

    std::int32_t n = (vertexCount > 0 && data != nullptr) ? vertexCount : 0;
    // A batch too large to hold is drawn (or recorded) as an empty one.
    if (n > INT32_MAX / 3 || !batch.indices.Reserve(3 * n) || !batch.vertices.Reserve(n)) n = 0;
    batch.indices.count = 0;
    batch.vertices.count = n;
    batch.hasNormals = hasNormals;
    batch.hasColours = hasColours;
    batch.hasTexCoords = hasTexCoords;

    const float* f = data;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!IndexStep(batch.indices, primitive, i)) break;
        BatchVertex& v = batch.vertices.data[i];
        // Fields the data does not carry are set to 0 (never read) rather than
        // left over from an earlier batch.
        v = BatchVertex{};
        v.x = FloatToFixed(*f++);
        v.y = FloatToFixed(*f++);
        if (hasZ != 0) v.z = FloatToFixed(*f++);
        if (hasNormals != 0) {
            v.nx = FloatToFixed(*f++);
            v.ny = FloatToFixed(*f++);
            if (hasZ != 0) v.nz = FloatToFixed(*f++);
        }
        if (hasTexCoords != 0) {
            v.u = FloatToFixed(f[0]);
            v.v = FloatToFixed(f[1]);
        }
        f += 2;  // the two texture slots are always present
        if (hasColours != 0) {
            v.red = FloatToFixed(f[0]);
            v.green = FloatToFixed(f[1]);
            v.blue = FloatToFixed(f[2]);
            f += 4;  // alpha is skipped
        } else {
            v.red = v.green = v.blue = 0x10000;
            if (colourSlots != 0) f += 4;
        }
    }

    FixedGLState& s = fixedGLState;
    if (s.listBeingBuilt < 0) {
        DrawBatch(&batch);
    } else if (IsList(s.listBeingBuilt)) {
        s.batchLists.data[s.listBeingBuilt] = batch;  // replaces the list's contents
    }
}

void DrawBatch(const BatchList* list) {
    if (list == nullptr || list->indices.count <= 0) return;
    FixedGLState& s = fixedGLState;
    const bool textured =
        list->hasTexCoords != 0 && swr::TextureSampler::Usable(s.texturePixels, s.textureWidth, s.textureHeight);
    const int format = (textured ? swr::FormatBitTexture : 0) | (list->hasColours != 0 ? swr::FormatBitColour : 0) |
                       (list->hasNormals != 0 && s.lightingEnabled != 0 ? swr::FormatBitLight : 0);
    kRoutineTable[format][s.depthTestEnabled != 0 ? 1 : 0](s);
    s.pipeline.SetStream(0, static_cast<std::int32_t>(sizeof(BatchVertex)), list->vertices.data);
    s.combined = MultiplyMatrices(s.projection, s.modelviewStack[s.stackDepth]);

    const std::int32_t* indices = list->indices.data;
    const std::int32_t vertices = list->vertices.count;
    for (std::int32_t k = 0; k + 3 <= list->indices.count; k += 3) {
        // A hand-made list may name vertices it does not hold; such triangles are skipped.
        if (indices[k] < 0 || indices[k] >= vertices || indices[k + 1] < 0 || indices[k + 1] >= vertices ||
            indices[k + 2] < 0 || indices[k + 2] >= vertices) {
            continue;
        }
        s.pipeline.DrawTriangles(3, indices + k);
    }
}

void FreeArrayBatch() {
    BatchList& batch = ArrayBatch();
    batch.indices.Release();
    batch.vertices.Release();
}

}  // namespace corvane::FixedGL

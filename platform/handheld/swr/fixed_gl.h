// FixedGL: the handheld's fixed-point OpenGL-like layer. Free operations over
// the one global record (fixed_gl_state.h); callers' floats become 16.16 here.
#pragma once

#include <cstdint>

namespace corvane {
struct BatchList;
}

namespace corvane::FixedGL {

// OpenGL's face constants, as CullFace takes them.
inline constexpr std::int32_t Front = 1028;
inline constexpr std::int32_t Back = 1029;

// ---- Context and render state -----------------------------------------------

// Makes the display's back buffer and depth buffer (pitch pixels per row,
// height rows, both) the render targets; resets the colour key (0xF810 on), the
// depth test (off) and the batch lists. Matrices, texture and viewport are kept.
void InitContext(std::uint16_t* colourBuffer, std::uint16_t* depthBuffer, std::int32_t pitch,
                 std::int32_t height);
// New buffers of the same size after a page flip.
void SetRenderBuffers(std::uint16_t* colourBuffer, std::uint16_t* depthBuffer);
void SetDepthTest(std::int32_t flag);
// Front (1028) drops screen-clockwise triangles, Back (1029) screen-counter-clockwise
// ones, anything else none.
void CullFace(std::int32_t face);
// While enabled (non-zero), texels equal to key are not drawn.
void SetColourKey(std::uint16_t key, std::uint8_t enable);
// RGB565 texels read in place while bound; null or an empty size unbinds.
void BindTexture(std::uint16_t* pixels, std::int32_t width, std::int32_t height);
// Viewport mapping and clip rectangle; the clip rectangle is the part of the
// rectangle that lies inside the buffers.
void Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// ---- Matrices ---------------------------------------------------------------

void LoadIdentity();
// At most 15 pushes may be outstanding; further pushes are ignored.
void PushMatrix();
void PopMatrix();
// Modelview top := top x M, M given column-major as OpenGL passes it.
void MultMatrix(const float* columnMajor);
void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
            float upY, float upZ);
void Ortho(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top, float nearValue,
           float farValue);
void Frustum(float left, float right, float bottom, float top, float nearValue, float farValue);
void Perspective(float fovY, float aspect, float nearValue, float farValue);

// ---- Batch lists and array drawing -------------------------------------------

// Primitives of DrawArrays (the OpenGL values); any other value makes no triangles.
inline constexpr std::int32_t Triangles = 4;
inline constexpr std::int32_t TriangleStrip = 5;
inline constexpr std::int32_t TriangleFan = 6;

// Reserves n consecutive list numbers and answers the first: a run of deleted
// numbers when there is one, else new numbers past the last. The numbers stay
// valid until they are deleted or the next InitContext.
std::int32_t GenBatchLists(std::int32_t n);
// Frees the storage of lists first .. first + count - 1 and gives their numbers
// back: a later GenBatchLists may answer them again. Numbers that were never
// reserved are skipped.
void DeleteBatchLists(std::int32_t first, std::int32_t count);
// Empties the list and records every following DrawArrays into it (each one
// replacing the list's contents) until EndBatchList. A number that was never
// reserved is ignored.
void BeginBatchList(std::int32_t list);
void EndBatchList();
// Draws lists first .. first + count - 1 in order; numbers that were never
// reserved are skipped.
void CallBatchLists(std::int32_t first, std::int32_t count);
// Converts vertexCount vertices of floats (x, y, [z], [normal], two texture
// slots, [red, green, blue, alpha]) and draws them, or records them into the
// list being built. Primitive 4: separate triangles, 5: strip, 6: fan.
void DrawArrays(std::int32_t primitive, std::int32_t vertexCount, const float* data, std::int32_t hasZ,
                std::int32_t hasNormals, std::int32_t hasTexCoords, std::int32_t hasColours,
                std::int32_t colourSlots);
// Chooses the vertex format and depth setting of the batch, installs their
// routines and sends the batch's triangles through the pipeline.
void DrawBatch(const BatchList* list);
// Releases the storage of DrawArrays' temporary batch (at program exit).
void FreeArrayBatch();

}  // namespace corvane::FixedGL

// The text form of a 3D object file: "DDDA", a version, texture-coordinate pairs,
// polygons (a colour and corners) and animation frames of vertex positions (and,
// from version 1.1, normals), all as numbers separated by blanks, tabs and line
// ends; "#" starts a comment that runs to the end of its line.
#pragma once

#include <cstdint>

#include "core/grow_array.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_bytes.h"
#include "gfx3d/object_load_allowance.h"

namespace corvane {

inline constexpr std::uint32_t kTokenBufferSize = 1024;
// A comment without a line feed in the bytes after its "#" ends after this many.
inline constexpr std::uint32_t kCommentReach = 512;
struct DddTextGroup {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    GrowArray<std::int32_t> vertexIndices;
    GrowArray<std::int32_t> texCoordIndices;
};

struct DddTextVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
};

struct DddTexCoord {
    float u = 0, v = 0;
};

struct DddTextModel {
    char token[kTokenBufferSize] = {};
    GrowArray<DddTextGroup> groups;
    GrowArray<DddTexCoord> texCoords;
    GrowArray<GrowArray<DddTextVertex>> frames;
};

// The next token's text into `buffer` (zero-terminated; a token longer than the
// buffer keeps its first kTokenBufferSize - 1 bytes, the rest is skipped). Answers
// the length stored, or -1 when the file ends before a token starts.
std::int32_t ReadToken(char* buffer, ObjectFileBytes& in);
// The next token as a single-precision number; 0 when the file ends first or the
// token does not begin with a decimal number.
float ReadNumberToken(char* buffer, ObjectFileBytes& in);

// Empties the model and reads the file into it. False when the file does not open,
// does not begin with "DDDA" or has a version above 1.1; a file cut short reads its
// missing numbers as 0. Logs nothing.
bool ReadDddTextFile(DddTextModel& model, const char* fileName);

enum class TextRead { Read, Refused, TooLarge, OutOfMemory };
// The same, charging the model and the mesh it becomes to `allowance` before anything
// is reserved for them: TooLarge when they would take more than it holds.
TextRead ReadDddTextFile(DddTextModel& model, const char* fileName, LoadAllowance& allowance);

// The model's frames into the mesh (cleared first): every polygon a fan in every
// frame, then packed. Indices outside the model read as zeros. False, with the mesh
// cleared, when no memory holds it.
bool ConvertDddTextModel(const DddTextModel& model, MeshObject& mesh);

}  // namespace corvane

// The binary 3D object file (".ddd"): the mesh's colour table, texture coordinates
// and animation frames of packed vertices, little-endian, without padding.
//
//   0   i32 magic 0x00C6B317      4  f64 version 1.02
//   12  i32 frames F              16 i32 colours C        20 i32 pairs T
//   24  C x u32 colour, then T x (f32 u, f32 v), then F frame records:
//       i32 vertices V, 3 x f32 offset, 3 x f32 scale, V x (qx qy qz normal colour) u8
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx3d/mesh_object.h"
#include "gfx3d/object_load_allowance.h"

namespace corvane {

inline constexpr std::uint32_t kDddMagic = 0x00C6B317u;
inline constexpr double kDddVersion = 1.02;
inline constexpr std::size_t kDddHeaderSize = 24;
inline constexpr std::size_t kDddFrameHeaderSize = 28;
inline constexpr std::size_t kDddVertexSize = 5;
// Object file names live in buffers of this size; a longer name is refused.
inline constexpr std::size_t kObjectFileNameSize = 1024;

// Writes the mesh as a binary object file: into a new file beside the file a write of
// `fileName` goes to (an existing file whose name differs only in case, on the
// handheld), renamed over it only when every byte was written; the creation is
// reported (host::ReportNewFileCreation). False when nothing was replaced.
bool WriteDddFile(const MeshObject& mesh, const char* fileName);

// Fills the mesh from a binary object file, or from a text one (whatever does not
// begin with the magic). False, with the mesh empty, when the file does not open or
// is not a valid object file; the reasons go to the error log. With keepBuildLists
// every frame's build list is rebuilt from its packed vertices too.
//
// A file cut short loads as far as it goes: counts it does not hold are 0, and other
// fields keep the value last read into them; only the magic, the version and the
// vertex records must be there in full. A file whose object would take more than
// kMaxLoadedObjectBytes is refused ("# malloc error" after a line that says why).
//
// A binary object read into a mesh that held one takes the blocks its tables already
// have where they hold the new counts and are not far larger (at most four times);
// the others are given back. A failed read frees them all.
bool ReadDddFile(MeshObject& mesh, const char* fileName, bool keepBuildLists);
// The same, charging the object to `allowance` (an object set's members share one);
// what a loaded object takes is deducted from it, a refused one takes nothing.
bool ReadDddFile(MeshObject& mesh, const char* fileName, bool keepBuildLists, LoadAllowance& allowance);

}  // namespace corvane

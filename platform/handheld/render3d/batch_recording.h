// A surface's frames as FixedGL batch lists. The surface keeps the first list
// number plus one in `staticBuffer` (0 = none recorded) and the number of lists
// in `streamBuffer`, so that moving a surface carries its lists along as it
// carries the desktop's buffer names.
#pragma once

#include <cstdint>

#include "gfx3d/mesh_object.h"

namespace corvane {

// The list of frame f (0 .. frame count - 1), recording every frame first when the
// surface has no lists for its current frames.
std::int32_t SurfaceBatchList(MeshObjectX& surface, std::int32_t frame);

// Records one list per frame from the frames' triangle lists; the old ones are freed.
void RecordBatchLists(MeshObjectX& surface);

}  // namespace corvane

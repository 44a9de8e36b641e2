// Object sets: a description in INI syntax, beginning ";DDW", naming picture files
// ([textures] count, 1..N) and object files ([objects] count, 1..M, and per object
// n its texture numbers "nta" and "ntb", counted from 1), all relative to the
// description's folder. A set fills one object slot with a surface per object and
// a table of textures that the slot owns.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"
#include "gfx3d/halcyon3d.h"

namespace corvane {

// Fills the slot from the description `fileName` (a path that already names the file:
// no container lookup is made for it). Always true: a set is built even when nothing
// of it loads. `colourKey` (0x00BBGGRR) becomes transparent in the pictures. The
// objects of a set together may take what one object may (kMaxLoadedObjectBytes): a
// member that would pass it is refused and its surface stays empty.
bool LoadObjectSet(const char* fileName, ObjectSlot& slot, std::uint32_t colourKey);

// A texture of the whole picture for a set's table; 0 when none is made. Each
// program's renderer defines it (the desktop's in platform/desktop/render3d/).
std::uint32_t UploadSetTexture(const RgbaImage& picture);

}  // namespace corvane

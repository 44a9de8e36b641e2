// The ceiling on what one object loaded from a file may expand to in memory.
//
// Object files are small next to what they describe: a count of four bytes can ask for
// gigabytes, and the text form can name a huge number of frames, each of which repeats
// every polygon. The readers charge what the loaded object will hold, from the counts,
// before they reserve anything for them, and refuse the file when the charge passes the
// ceiling; below it they read exactly as the format says.
//
// The ceiling is 256 MB for one object, and for all the objects of one object set
// together. The handheld console has 64 MB of memory in all, and the desktop program's
// objects share one address space with its pictures, sounds and the 4,096 slots of the
// object table: an object of a quarter of a gigabyte is far beyond any that the engine
// can usefully draw (the objects of a game are kilobytes to a few megabytes), yet still
// leaves room for a single frame of about 500,000 vertices. A file that asks for more is
// refused instead of taking the machine's memory.
#pragma once

#include <cstdint>

#include "gfx3d/mesh_object.h"

namespace corvane {

inline constexpr std::uint64_t kMaxLoadedObjectBytes = std::uint64_t{256} << 20;

// What a loaded object holds, as the readers charge it:
// - each stored vertex of every frame: its packed record and, once compiled, at most
//   one triangle of three drawing records;
inline constexpr std::uint64_t kChargePerStoredVertex = sizeof(PackedVertex) + 3 * sizeof(RenderVertex);
// - frame 0's triangles once more in the draw buffer, which takes at least 512 places.
inline constexpr std::uint64_t kChargePerDrawnVertex = 3 * sizeof(RenderVertex);
inline constexpr std::uint64_t kChargeDrawBuffer = 512 * sizeof(RenderVertex);

// What loading may still take: one object's allowance, or one object set's.
class LoadAllowance {
public:
    explicit LoadAllowance(std::uint64_t bytes = kMaxLoadedObjectBytes) : left_(bytes) {}

    // Takes `count` items of `itemBytes` each; false, with nothing taken, when they do
    // not fit. A count of 0 or less takes nothing.
    bool Take(std::int64_t count, std::uint64_t itemBytes) {
        if (count <= 0 || itemBytes == 0) return true;
        const auto n = static_cast<std::uint64_t>(count);
        if (n > left_ / itemBytes) return false;
        left_ -= n * itemBytes;
        return true;
    }
    std::uint64_t Left() const { return left_; }

private:
    std::uint64_t left_;
};

// The log line of a file refused for its size.
inline constexpr const char* kObjectTooLargeMessage =
    "Object too large: one object, or the objects of one set together, may take at most 256 MB.";

}  // namespace corvane

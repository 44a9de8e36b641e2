// The heap policy of every program that links the runtime (and of the benchmarks and
// tests that link it, which then measure what the programs do): set once, before main.
//
// glibc's defaults give memory back to the system as soon as 128 KB lie free at the top
// of the heap, so a program that frees its tables and builds them again (reloading an
// object, reading a settings file, growing an array) faults every page in afresh each
// time; and the mmap threshold that glibc raises by itself after a large block is freed
// leaves later large blocks on the heap, where they stay after use. Fixed settings
// instead:
// - blocks from 4 MB on are mapped on their own: given back whole when freed, and
//   only the pages a user touches are ever faulted in (a route planner's node pool);
// - up to 8 MB may lie free at the top of the heap before it is trimmed, so that
//   tables freed and built again find their pages there.
// The handheld has 64 MB: at most 8 MB held free is the most either program keeps for
// later on top of what it uses.
#include <malloc.h>

namespace corvane {
namespace {

constexpr int kMappedFrom = 4 << 20;
constexpr int kKeptFreeAtTop = 8 << 20;

struct AllocationPolicy {
    AllocationPolicy() {
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        mallopt(M_TRIM_THRESHOLD, kKeptFreeAtTop);
    }
};

const AllocationPolicy allocationPolicy;

}  // namespace
}  // namespace corvane

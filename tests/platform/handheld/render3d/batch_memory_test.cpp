// Batch lists over a surface's life: recorded at the first draw after a compile,
// freed by every new compile and by clearing, so memory stays flat however often
// an object is rebuilt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/platform/handheld/render3d/render3d_fixture.h"

namespace corvane::render3d_test {
namespace {

// AddressSanitizer holds freed blocks back for a while, so the resident size grows
// there without a leak; its own leak check stands in for the size check.
constexpr bool kFreedMemoryHeldBack = GLINTMAZE_TEST_UNDER_ASAN;

// Resident size in bytes, from /proc.
long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// A strip of quads with many vertices, so a leak per compile would show.
std::vector<V> Ribbon(int quads, float lift) {
    std::vector<V> out;
    for (int i = 0; i < quads; ++i) {
        const float x0 = i * 0.02f, x1 = x0 + 0.02f;
        for (V v : {V{x0, 0, lift, 0, 0, 0x00FF00}, V{x1, 0, lift, 1, 0, 0x00FF00}, V{x1, 1, lift, 1, 1, 0x00FF00},
                    V{x0, 0, lift, 0, 0, 0x00FF00}, V{x1, 1, lift, 1, 1, 0x00FF00}, V{x0, 1, lift, 0, 1, 0x00FF00}})
            out.push_back(v);
    }
    return out;
}

class BatchMemoryTest : public Render3dTest {
protected:
    void Draw(std::int32_t object, float distance = 4) {
        engine->BeginScene(1, 100, 60);
        engine->SetCamera(2, 0.5f, distance, 2, 0.5f, 0);
        engine->DrawObject(object, 0, 0, 0, false);
    }
};

TEST_F(BatchMemoryTest, RecompilingFreesTheOldListsAndDrawsTheNewShape) {
    BuildTriangles(0, Ribbon(10, 0));
    BuildTriangles(1, Ribbon(10, 0));
    Draw(0);
    Draw(1);
    const std::int32_t lists = BatchListCount();
    EXPECT_EQ(lists, 2);
    const int narrow = Covered();
    // Object 0 rebuilt longer: its new lists replace its old ones, object 1 keeps its own.
    ClearScreen();
    BuildTriangles(0, Ribbon(150, 0));
    Draw(0);
    EXPECT_GT(Covered(), narrow * 3);
    EXPECT_EQ(BatchListCount(), lists);
    // A compile on its own (as after a normal pass) drops the lists too; the next draw records again.
    engine->Slot(1)->surfaces[0].Compile();
    EXPECT_EQ(engine->Slot(1)->surfaces[0].staticBuffer, 0u);
    ClearScreen();
    Draw(1);
    EXPECT_EQ(Covered(), narrow);
    EXPECT_EQ(BatchListCount(), lists);
    // Clearing the slot (a new build that ends without frames) gives its lists back.
    engine->BeginObject(0, 0);
    engine->EndObject();
    engine->BeginObject(1, 0);
    engine->EndObject();
    EXPECT_EQ(BatchListCount(), 0);
}

TEST_F(BatchMemoryTest, MemoryStaysFlatOverAThousandCompileAndDrawCycles) {
    const std::vector<V> a = Ribbon(100, 0);
    const std::vector<V> b = Ribbon(100, 0.1f);
    // Seen from afar, so that the cycles cost recording rather than filling pixels.
    constexpr float kFar = 60;
    // Warm-up: every block reaches its steady size.
    for (int i = 0; i < 50; ++i) {
        BuildTriangles(0, i % 2 ? a : b);
        Draw(0, kFar);
        engine->Slot(0)->surfaces[0].Compile();
        Draw(0, kFar);
    }
    const std::int32_t lists = BatchListCount();
    const long before = ResidentBytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 1000; ++i) {
        BuildTriangles(0, i % 2 ? a : b);
        Draw(0, kFar);
        engine->Slot(0)->surfaces[0].Compile();
        Draw(0, kFar);
        ASSERT_EQ(BatchListCount(), lists) << i;
    }
    // One recorded list of 600 vertices is some 40 KB: a leak per cycle would be
    // tens of megabytes; the allowance is a few pages of allocator noise.
    if (!kFreedMemoryHeldBack) {
        EXPECT_LT(ResidentBytes() - before, 256 * 1024);
    }
    EXPECT_GT(Covered(), 0);
}

}  // namespace
}  // namespace corvane::render3d_test

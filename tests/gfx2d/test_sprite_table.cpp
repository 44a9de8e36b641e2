// The sprite table makes its slots a block at a time, on the first write; reads of
// slots never written see free slots.
#include <gtest/gtest.h>

#include "gfx2d/sprite_table.h"

namespace corvane {
namespace {

void ExpectFree(const SpriteSlot& s, int i) {
    EXPECT_TRUE(s.texture == 0 && s.secondTexture == 0 && s.textureWidth == -1 && s.textureHeight == -1 &&
                s.imageWidth == 0 && s.imageHeight == 0 && s.frameWidth == 0 && s.frameHeight == 0)
        << "slot " << i;
}

TEST(SpriteTable, EverySlotStartsFreeAndReadingMakesNothing) {
    const SpriteTable table;
    EXPECT_TRUE(static_cast<bool>(table));
    for (int i = 0; i < kSpriteCount; i += 97) ExpectFree(table[i], i);
    ExpectFree(table[kSpriteCount - 1], kSpriteCount - 1);
    for (int i = 0; i < kSpriteCount; ++i) ASSERT_FALSE(table.Made(i)) << i;
}

TEST(SpriteTable, AWriteMakesItsBlockOnlyAndKeepsItsValue) {
    SpriteTable table;
    SpriteSlot& slot = table[300];
    ExpectFree(slot, 300);  // a made slot starts free as well
    slot.texture = 7;
    slot.imageWidth = 32;
    // 300 lies in the block of 256 .. 511.
    for (int i : {0, 255, 512, 65535}) EXPECT_FALSE(table.Made(i)) << i;
    for (int i : {256, 300, 511}) EXPECT_TRUE(table.Made(i)) << i;
    ExpectFree(table[256], 256);
    ExpectFree(table[511], 511);

    // Other blocks made later leave the slot where it was, with its value.
    for (int i = 0; i < kSpriteCount; i += 256) table[i].frameWidth = 1;
    EXPECT_EQ(&table[300], &slot);
    const SpriteTable& read = table;
    EXPECT_EQ(read[300].texture, 7u);
    EXPECT_EQ(read[300].imageWidth, 32);
    EXPECT_EQ(read[512].frameWidth, 1);
    EXPECT_EQ(read[513].frameWidth, 0);
}

TEST(SpriteTable, ResetLeavesNoTable) {
    SpriteTable table;
    table[5].texture = 1;
    table.reset();
    EXPECT_FALSE(static_cast<bool>(table));
}

}  // namespace
}  // namespace corvane

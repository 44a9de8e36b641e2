// The renderer object's sprite table: kSpriteCount slots, all free at first. The
// slots are made a block at a time, when one of the block is first written: a program
// uses a few hundred of them, and making all 65536 up front wrote 1.3 MB of fresh
// memory before the first frame.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane {

inline constexpr int kSpriteCount = 65536;

// One entry of the sprite table. A free slot has texture sizes -1 and image sizes 0.
struct SpriteSlot {
    std::uint32_t texture = 0;
    std::uint32_t secondTexture = 0;
    std::int16_t textureWidth = -1;
    std::int16_t textureHeight = -1;
    std::int16_t imageWidth = 0;
    std::int16_t imageHeight = 0;
    std::int16_t frameWidth = 0;
    std::int16_t frameHeight = 0;

    // Free again: no textures and the free sizes (whoever owns the textures deletes
    // them first). The frame size stays as the program set it.
    void MakeFree() {
        texture = 0;
        secondTexture = 0;
        textureWidth = -1;
        textureHeight = -1;
        imageWidth = 0;
        imageHeight = 0;
    }
};

class SpriteTable {
public:
    SpriteTable() : blocks_(new std::unique_ptr<SpriteSlot[]>[kBlockCount]()) {}

    // Slot i (0 <= i < kSpriteCount) to be written; its block is made first. A slot
    // stays at its address for the table's life.
    SpriteSlot& operator[](std::int32_t i) {
        std::unique_ptr<SpriteSlot[]>& block = blocks_[BlockOf(i)];
        if (!block) block.reset(new SpriteSlot[kBlockSize]());
        return block[i % kBlockSize];
    }
    // Slot i as read: one whose block was never made is free.
    const SpriteSlot& operator[](std::int32_t i) const {
        const std::unique_ptr<SpriteSlot[]>& block = blocks_[BlockOf(i)];
        return block ? block[i % kBlockSize] : kFree;
    }
    // False while no slot of i's block has been written: slot i is free.
    bool Made(std::int32_t i) const { return blocks_[BlockOf(i)] != nullptr; }

    // After reset the table holds no slots (the renderer's end).
    explicit operator bool() const { return blocks_ != nullptr; }
    void reset() { blocks_.reset(); }

private:
    static constexpr std::int32_t kBlockSize = 256;
    static constexpr std::int32_t kBlockCount = kSpriteCount / kBlockSize;
    static std::int32_t BlockOf(std::int32_t i) { return i / kBlockSize; }
    static inline const SpriteSlot kFree{};

    std::unique_ptr<std::unique_ptr<SpriteSlot[]>[]> blocks_;
};

}  // namespace corvane

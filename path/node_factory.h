// NodeFactory: a pool of preallocated search nodes handed out in order.
//
// Giving a node back names no node: it only winds the hand-out index back, so once
// every node of a search has been given back the same nodes come out again in order.
#pragma once

#include <cstdint>

#include "path/node.h"

namespace corvane {

class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory();

    // A new pool of `count` nodes (the old nodes are dropped). Count 0 changes nothing
    // and answers false; a failed allocation leaves an empty pool and answers false.
    bool Allocate(std::uint32_t count);
    // The next node, or null when the pool is used up or absent.
    Node* Take() {
        if (next_ >= count_) return nullptr;
        return NodeAt(next_++);
    }
    void GiveBack() {
        if (next_ > 0) --next_;
    }

    std::uint32_t Count() const { return count_; }
    std::uint32_t NextIndex() const { return next_; }
    // Node i of the pool (below Count), handed out or not.
    Node* NodeAt(std::uint32_t i) const { return &blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }

private:
    // The nodes lie in blocks of 2^16 (3 MB): blocks of that size come back from the
    // heap on the next search instead of being mapped and faulted in anew.
    static constexpr std::uint32_t kBlockBits = 16;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;

    void Release();

    std::uint32_t count_ = 0;
    Node** blocks_ = nullptr;
    std::uint32_t blockCount_ = 0;
    std::uint32_t next_ = 0;
};

}  // namespace corvane

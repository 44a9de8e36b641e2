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
        return &pool_[next_++];
    }
    void GiveBack() {
        if (next_ > 0) --next_;
    }

    std::uint32_t Count() const { return count_; }
    std::uint32_t NextIndex() const { return next_; }
    // Node i of the pool (below Count), handed out or not.
    Node* NodeAt(std::uint32_t i) const { return &pool_[i]; }
    // The place in the pool of a node of this pool.
    std::uint32_t IndexOf(const Node* node) const { return static_cast<std::uint32_t>(node - pool_); }

private:
    void Release();

    // The nodes lie in one large block (path/large_block.h): a search touches only the
    // pages of the nodes it takes, which are handed out from the front.
    Node* pool_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t next_ = 0;
};

}  // namespace corvane

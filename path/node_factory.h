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
    Node* Take();
    void GiveBack();

    std::uint32_t Count() const { return count_; }
    std::uint32_t NextIndex() const { return next_; }

private:
    void Release();

    std::uint32_t count_ = 0;
    Node* pool_ = nullptr;  // one block: the nodes are handed out from its start on
    std::uint32_t next_ = 0;
};

}  // namespace corvane

// NodeHashTable: the planner's closed set, bucket chains keyed by the node's cell and
// linked through the nodes' own `next` field (the nodes are not owned).
#pragma once

#include <cstdint>

#include "path/node.h"
#include "path/node_factory.h"

namespace corvane {

class NodeHashTable {
public:
    NodeHashTable();
    NodeHashTable(const NodeHashTable& other);
    NodeHashTable& operator=(const NodeHashTable& other);
    virtual ~NodeHashTable();

    // 2^bits empty buckets (bits at most 24 and even); the old chains are dropped.
    // Answers the bits used, 0 with no buckets at all when the block cannot be had.
    std::uint32_t Allocate(std::uint32_t bits);
    // The low bits/2 bits of x and of y.
    std::uint32_t Hash(std::int32_t x, std::int32_t y) const;
    // Puts the node at the head of its chain; false for null or a node already there.
    bool Insert(Node* node);
    // Insert for a caller that knows the node is in no chain: skips the chain walk.
    void InsertUnchecked(Node* node);
    std::uint32_t Count() const;
    void ClearBuckets();
    // One GiveBack per node held, then every bucket empty.
    void ReleaseAll(NodeFactory& factory);
    void FreeBuckets();
    void CopyFrom(const NodeHashTable& other);

    std::uint32_t Bits() const { return bits_; }
    // 0 when there is no bucket array.
    std::uint32_t BucketCount() const { return buckets_ == nullptr ? 0 : 1u << bits_; }

private:
    friend class NodeHashIterator;

    Node** buckets_ = nullptr;
    std::uint32_t bits_ = 0;
};

// A position in a NodeHashTable: a bucket, a node and the slot that points at it.
class NodeHashIterator {
public:
    explicit NodeHashIterator(NodeHashTable* table = nullptr) : table_(table) {}

    // The first node of cell (x, y) in its chain, or null.
    Node* Find(std::int32_t x, std::int32_t y);
    // Unlinks the current node and answers it; the position keeps the removed node.
    Node* Erase();
    Node* First();
    Node* Next();
    // Moves on as Next does, then unlinks the node it left and answers that node.
    Node* EraseAndNext();

    Node* Current() const { return node_; }
    std::uint32_t Bucket() const { return bucket_; }

private:
    // The first non-empty bucket from `from` on; false when there is none.
    bool SeekBucket(std::uint32_t from);

    NodeHashTable* table_;
    std::uint32_t bucket_ = 0;
    Node* node_ = nullptr;
    Node** link_ = nullptr;
};

}  // namespace corvane

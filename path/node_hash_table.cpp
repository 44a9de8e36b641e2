/*
 * Keeps search nodes in 2^bits bucket chains keyed by the low bits of their cell coordinates. Each
 * node is linked through its own next field, so the table stores only the bucket heads, and a copy
 * shares the chains. NodeHashIterator finds or walks nodes while remembering the slot that points
 * at its current node. That slot lets it unlink the node without a back pointer or a second walk.
 */
#include "path/node_hash_table.h"

#include <algorithm>
#include <cstdlib>

namespace corvane {

namespace {

// Zeroed by calloc: a large table comes as untouched zero pages instead of being filled.
Node** NewBuckets(std::uint32_t count) { return static_cast<Node**>(std::calloc(count, sizeof(Node*))); }

}  // namespace

NodeHashTable::NodeHashTable() : buckets_(NewBuckets(1)) {}

NodeHashTable::NodeHashTable(const NodeHashTable& other) { CopyFrom(other); }

NodeHashTable& NodeHashTable::operator=(const NodeHashTable& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

NodeHashTable::~NodeHashTable() { FreeBuckets(); }

std::uint32_t NodeHashTable::Allocate(std::uint32_t bits) {
    // Capping at 24 and then clearing bit 0 keeps the count even, so Hash can split it between x
    // and y: 9 becomes 8 (256 buckets) and 30 becomes 24. A failed allocation leaves no buckets
    // and bits 0.
    bits = std::min<std::uint32_t>(bits, 24) & ~1u;
    FreeBuckets();
    buckets_ = NewBuckets(1u << bits);
    bits_ = buckets_ == nullptr ? 0 : bits;
    return bits_;
}

// With bits_ 8, h = 4 and m = 15, so cell (17, 3) goes to bucket 1 | 3 << 4 = 49. Cells 16 apart
// in x or y share a bucket, and bits_ 0 puts every cell in bucket 0.
std::uint32_t NodeHashTable::Hash(std::int32_t x, std::int32_t y) const {
    const std::uint32_t h = bits_ / 2;
    const std::uint32_t m = (1u << h) - 1;
    return (static_cast<std::uint32_t>(x) & m) | ((static_cast<std::uint32_t>(y) & m) << h);
}

// The duplicate check compares node addresses, not cells, so two different nodes of one cell can
// both be held.
bool NodeHashTable::Insert(Node* node) {
    if (node == nullptr || buckets_ == nullptr) return false;
    Node*& head = buckets_[Hash(node->x, node->y)];
    for (Node* n = head; n != nullptr; n = n->next)
        if (n == node) return false;
    node->next = head;
    head = node;
    return true;
}

void NodeHashTable::InsertUnchecked(Node* node) {
    Node*& head = buckets_[Hash(node->x, node->y)];
    node->next = head;
    head = node;
}

std::uint32_t NodeHashTable::Count() const {
    std::uint32_t count = 0;
    for (std::uint32_t b = BucketCount(); b-- > 0;)
        for (const Node* n = buckets_[b]; n != nullptr; n = n->next) ++count;
    return count;
}

void NodeHashTable::ClearBuckets() {
    if (buckets_ != nullptr) std::fill_n(buckets_, BucketCount(), nullptr);
}

// The chains are walked only to count the nodes; the factory winds back by that count without
// being told which nodes they are.
void NodeHashTable::ReleaseAll(NodeFactory& factory) {
    for (std::uint32_t b = BucketCount(); b-- > 0;)
        for (const Node* n = buckets_[b]; n != nullptr; n = n->next) factory.GiveBack();
    ClearBuckets();
}

void NodeHashTable::FreeBuckets() {
    std::free(buckets_);
    buckets_ = nullptr;
}

void NodeHashTable::CopyFrom(const NodeHashTable& other) {
    if (this == &other) return;
    FreeBuckets();
    bits_ = 0;
    if (other.buckets_ == nullptr) return;
    // The chains are shared: only the heads are copied.
    buckets_ = NewBuckets(other.BucketCount());
    if (buckets_ == nullptr) return;
    bits_ = other.bits_;
    std::copy_n(other.buckets_, other.BucketCount(), buckets_);
}

Node* NodeHashIterator::Find(std::int32_t x, std::int32_t y) {
    if (table_ == nullptr || table_->buckets_ == nullptr) return nullptr;
    bucket_ = table_->Hash(x, y);
    link_ = &table_->buckets_[bucket_];
    while (*link_ != nullptr && ((*link_)->x != x || (*link_)->y != y)) link_ = &(*link_)->next;
    node_ = *link_;
    return node_;
}

Node* NodeHashIterator::Erase() {
    if (node_ == nullptr) return nullptr;
    *link_ = node_->next;
    return node_;
}

bool NodeHashIterator::SeekBucket(std::uint32_t from) {
    const std::uint32_t count = table_ == nullptr ? 0 : table_->BucketCount();
    for (std::uint32_t b = from; b < count; ++b) {
        if (table_->buckets_[b] != nullptr) {
            bucket_ = b;
            link_ = &table_->buckets_[b];
            node_ = *link_;
            return true;
        }
    }
    node_ = nullptr;
    return false;
}

Node* NodeHashIterator::First() {
    SeekBucket(0);
    return node_;
}

Node* NodeHashIterator::Next() {
    if (node_ == nullptr) return nullptr;
    if (node_->next != nullptr) {
        link_ = &node_->next;
        node_ = node_->next;
        return node_;
    }
    SeekBucket(bucket_ + 1);
    return node_;
}

// Next must run before the unlink, since it reads removed->next to find the node that follows.
Node* NodeHashIterator::EraseAndNext() {
    Node* const removed = node_;
    if (removed == nullptr) return nullptr;
    Node** const removedLink = link_;
    Next();
    *removedLink = removed->next;
    // In the same chain the new node's slot was the removed node's next field.
    if (node_ != nullptr && link_ == &removed->next) link_ = removedLink;
    return removed;
}

}  // namespace corvane

/*
 * Tests the node pool, the chained hash table of node pointers and the iterator that finds, walks
 * and erases through it. NodeFactory hands out pool nodes in order with Take and steps back with
 * GiveBack, and ReleaseAll on the table gives one node back for each node it held. The table's
 * bucket count and hash come from Allocate's bit count, and each chain keeps the newest node
 * first. A random model test mirrors each cell's nodes in insertion order inside an unordered_map
 * and compares counts and full walks after every step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "path/node_factory.h"
#include "path/node_hash_table.h"

using corvane::Node;
using corvane::NodeFactory;
using corvane::NodeHashIterator;
using corvane::NodeHashTable;

namespace {

Node MakeNode(std::int32_t x, std::int32_t y) {
    // Value-initialised, so every field other than x and y is zero.
    Node n{};
    n.x = x;
    n.y = y;
    return n;
}

// x goes in the high 32 bits and y, cast to unsigned, in the low 32 bits, so a negative y cannot
// sign-extend over x. For example, Key(1, 2) is 0x100000002.
std::int64_t Key(std::int32_t x, std::int32_t y) { return (static_cast<std::int64_t>(x) << 32) | static_cast<std::uint32_t>(y); }

// Every node reached by walking the table with First and Next.
std::multiset<Node*> Walk(NodeHashTable& table) {
    // A multiset, so a node reached twice by the walk shows up with a count of two instead of
    // being hidden.
    std::multiset<Node*> seen;
    NodeHashIterator it(&table);
    for (Node* n = it.First(); n != nullptr; n = it.Next()) seen.insert(n);
    return seen;
}

}  // namespace

TEST(NodeFactory, HandsOutTheSameNodesAgainAfterGivingBack) {
    NodeFactory f;
    EXPECT_EQ(f.Take(), nullptr);  // no pool yet
    ASSERT_TRUE(f.Allocate(8));
    std::vector<Node*> first;
    for (int i = 0; i < 5; ++i) first.push_back(f.Take());
    EXPECT_EQ(std::set<Node*>(first.begin(), first.end()).size(), 5u);
    // Each GiveBack moves the next index back one node, so the five Takes below return the same
    // nodes in the same order.
    for (int i = 0; i < 5; ++i) f.GiveBack();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.Take(), first[static_cast<std::size_t>(i)]);
}

TEST(NodeFactory, PoolRunsOutAndCountZeroChangesNothing) {
    NodeFactory f;
    // A count of 0 fails, and below it also leaves the existing pool untouched: Count stays 3 and
    // NextIndex stays 1.
    EXPECT_FALSE(f.Allocate(0));
    ASSERT_TRUE(f.Allocate(3));
    Node* a = f.Take();
    EXPECT_FALSE(f.Allocate(0));
    EXPECT_EQ(f.Count(), 3u);
    EXPECT_EQ(f.NextIndex(), 1u);
    EXPECT_NE(f.Take(), nullptr);
    EXPECT_NE(f.Take(), nullptr);
    EXPECT_EQ(f.Take(), nullptr);
    for (int i = 0; i < 10; ++i) f.GiveBack();  // never below the first node
    EXPECT_EQ(f.NextIndex(), 0u);
    EXPECT_EQ(f.Take(), a);
    ASSERT_TRUE(f.Allocate(2));  // a new pool starts from its first node
    EXPECT_EQ(f.NextIndex(), 0u);
    EXPECT_NE(f.Take(), nullptr);
}

TEST(NodeHashTable, AllocateKeepsEvenBitsUpTo24) {
    struct Case {
        std::uint32_t asked, used;
    };
    for (const Case c : {Case{25, 24}, Case{24, 24}, Case{23, 22}, Case{9, 8}, Case{8, 8}, Case{1, 0},
                         Case{0, 0}, Case{0xFFFFFFFF, 24}}) {
        NodeHashTable t;
        EXPECT_EQ(t.Allocate(c.asked), c.used) << c.asked;
        EXPECT_EQ(t.Bits(), c.used);
        EXPECT_EQ(t.BucketCount(), 1u << c.used);
    }
    // A table that was never allocated has 0 bits and one bucket.
    NodeHashTable fresh;
    EXPECT_EQ(fresh.Bits(), 0u);
    EXPECT_EQ(fresh.BucketCount(), 1u);
}

TEST(NodeHashTable, HashTakesTheLowBitsOfXAndY) {
    NodeHashTable t;
    t.Allocate(8);
    // With 8 bits, the low 4 bits of x form the low nibble and the low 4 bits of y the high one: 1
    // | 2 << 4 = 33. The pair (17, 18) has the same low bits, so it also gives 33.
    EXPECT_EQ(t.Hash(1, 2), 33u);
    EXPECT_EQ(t.Hash(17, 18), 33u);
    EXPECT_EQ(t.Hash(15, 15), 255u);
    t.Allocate(0);
    // With 0 bits there is only bucket 0.
    EXPECT_EQ(t.Hash(12345, 678), 0u);
    t.Allocate(24);
    // With 24 bits, each coordinate contributes its low 12 bits.
    EXPECT_EQ(t.Hash(0xABCDEF, 0x123456), 0xDEFu | (0x456u << 12));
}

TEST(NodeHashTable, SameNodeTwiceFailsButTwoNodesOfOneCellAreKept) {
    NodeHashTable t;
    t.Allocate(8);
    Node a = MakeNode(1, 2), b = MakeNode(1, 2), c = MakeNode(17, 18);
    // Insert rejects null and a node pointer already held. It accepts a different node with the
    // same coordinates.
    EXPECT_FALSE(t.Insert(nullptr));
    EXPECT_TRUE(t.Insert(&a));
    EXPECT_FALSE(t.Insert(&a));
    EXPECT_TRUE(t.Insert(&b));
    EXPECT_TRUE(t.Insert(&c));  // same bucket, other cell
    EXPECT_EQ(t.Count(), 3u);
    NodeHashIterator it(&t);
    EXPECT_EQ(it.Find(1, 2), &b);  // the newest of the cell heads the chain
    // Bucket reports where Find stopped: 33, as worked out in the hash test.
    EXPECT_EQ(it.Bucket(), 33u);
    // Erase removes the node the last Find returned.
    EXPECT_EQ(it.Erase(), &b);
    EXPECT_EQ(it.Find(1, 2), &a);
    EXPECT_EQ(it.Find(17, 18), &c);
    EXPECT_EQ(it.Find(2, 1), nullptr);
    // After a Find that returned null, Erase has nothing to remove.
    EXPECT_EQ(it.Erase(), nullptr);
    EXPECT_EQ(t.Count(), 2u);
    // An iterator over no table returns null from Find and First.
    NodeHashIterator none(nullptr);
    EXPECT_EQ(none.Find(1, 2), nullptr);
    EXPECT_EQ(none.First(), nullptr);
}

TEST(NodeHashTable, ReleaseAllGivesOneNodeBackPerNode) {
    NodeFactory f;
    ASSERT_TRUE(f.Allocate(10));
    NodeHashTable t;
    t.Allocate(2);
    Node* first = nullptr;
    for (int i = 0; i < 7; ++i) {
        Node* n = f.Take();
        if (i == 0) first = n;
        n->x = i;
        n->y = i / 2;
        ASSERT_TRUE(t.Insert(n));
    }
    // The table held seven nodes and gives back seven, which rewinds the factory to its first
    // node.
    t.ReleaseAll(f);
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_EQ(f.Take(), first);
}

TEST(NodeHashTable, CopiesShareTheChains) {
    NodeHashTable t;
    t.Allocate(4);
    Node a = MakeNode(0, 0), b = MakeNode(4, 4), c = MakeNode(1, 3);
    t.Insert(&a);
    t.Insert(&b);
    t.Insert(&c);
    // The copy shares the original's nodes: Walk yields the same pointers, and Find below returns
    // the original b.
    NodeHashTable copy(t);
    EXPECT_EQ(copy.Bits(), 4u);
    EXPECT_EQ(Walk(copy), Walk(t));
    NodeHashTable assigned;
    assigned = t;
    const NodeHashTable& same = assigned;
    assigned = same;  // self-assignment keeps everything
    EXPECT_EQ(Walk(assigned), Walk(t));
    NodeHashIterator it(&copy);
    EXPECT_EQ(it.Find(4, 4), &b);
}

TEST(NodeHashIterator, EraseAndNextKeepsThePositionValid) {
    NodeHashTable t;
    t.Allocate(0);  // one bucket: every node in one chain
    Node n[5] = {MakeNode(0, 0), MakeNode(1, 0), MakeNode(2, 0), MakeNode(3, 0), MakeNode(4, 0)};
    for (Node& node : n) t.Insert(&node);  // chain: 4 3 2 1 0
    NodeHashIterator it(&t);
    EXPECT_EQ(it.First(), &n[4]);
    // EraseAndNext returns the node it removed and leaves Current on the following node of the
    // chain.
    EXPECT_EQ(it.EraseAndNext(), &n[4]);
    EXPECT_EQ(it.Current(), &n[3]);
    EXPECT_EQ(it.EraseAndNext(), &n[3]);  // the slot moved back to the bucket head
    // Current is n[2] after the erase, so Next moves on to n[1].
    EXPECT_EQ(it.Next(), &n[1]);
    EXPECT_EQ(it.Erase(), &n[1]);
    EXPECT_EQ(Walk(t), (std::multiset<Node*>{&n[2], &n[0]}));
}

// Random inserts, finds, erases and erasing walks against std::unordered_map.
TEST(NodeHashTableModel, RandomOperationsMatchUnorderedMap) {
    std::mt19937 rng(7);
    // With 0 bits every node shares one chain; with 8 bits each of the 12 x 12 cells gets a bucket
    // to itself.
    for (std::uint32_t bits : {0u, 2u, 4u, 8u}) {
        std::vector<Node> pool(96);
        for (std::size_t i = 0; i < pool.size(); ++i)
            pool[i] = MakeNode(std::uniform_int_distribution<int>(0, 11)(rng), std::uniform_int_distribution<int>(0, 11)(rng));
        NodeHashTable t;
        ASSERT_EQ(t.Allocate(bits), bits);
        // cell -> its nodes in insertion order; the newest heads the chain.
        std::unordered_map<std::int64_t, std::vector<Node*>> model;
        std::size_t modelCount = 0;
        // model[...] creates empty entries for unseen cells, which hold no nodes and so change no
        // count or walk.
        auto present = [&](Node* n) {
            const auto& v = model[Key(n->x, n->y)];
            return std::find(v.begin(), v.end(), n) != v.end();
        };
        for (int step = 0; step < 4000; ++step) {
            // Ops 0 to 4 insert, 5 to 7 find (7 also erases), 8 runs an erasing walk, and 9 clears
            // about one time in 21.
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            Node* n = &pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
            if (op <= 4) {
                const bool fresh = !present(n);
                ASSERT_EQ(t.Insert(n), fresh);
                if (fresh) {
                    model[Key(n->x, n->y)].push_back(n);
                    ++modelCount;
                }
            } else if (op <= 7) {
                NodeHashIterator it(&t);
                auto& v = model[Key(n->x, n->y)];
                Node* found = it.Find(n->x, n->y);
                // Find must return the newest node of the cell, which is the last one in the
                // model's vector.
                ASSERT_EQ(found, v.empty() ? nullptr : v.back());
                if (op == 7 && found != nullptr) {
                    ASSERT_EQ(it.Erase(), found);
                    v.pop_back();
                    --modelCount;
                }
            } else if (op == 8) {
                // A walk that erases every node of odd x.
                std::multiset<Node*> before;
                for (const auto& [key, v] : model) before.insert(v.begin(), v.end());
                NodeHashIterator it(&t);
                std::multiset<Node*> seen;
                Node* cur = it.First();
                while (cur != nullptr) {
                    seen.insert(cur);
                    if (cur->x % 2 != 0) {
                        ASSERT_EQ(it.EraseAndNext(), cur);
                        auto& v = model[Key(cur->x, cur->y)];
                        v.erase(std::find(v.begin(), v.end(), cur));
                        --modelCount;
                        // EraseAndNext has already advanced, so calling Next here would skip a
                        // node.
                        cur = it.Current();
                    } else {
                        cur = it.Next();
                    }
                }
                // Erasing during the walk must not skip or repeat any node that was present before
                // it.
                ASSERT_EQ(seen, before);  // every node visited once
            } else if (std::uniform_int_distribution<int>(0, 20)(rng) == 0) {
                t.ClearBuckets();
                model.clear();
                modelCount = 0;
            }
            // Count and the full walk are both compared after every step.
            ASSERT_EQ(t.Count(), modelCount);
            std::multiset<Node*> expected;
            for (const auto& [key, v] : model) expected.insert(v.begin(), v.end());
            ASSERT_EQ(Walk(t), expected);
        }
    }
}

/*
 * Tests a fixed-capacity ring-buffer deque. The layout tests trace which slots Head and Tail reach
 * as pushes, inserts and erases cross the wrap, and the bounds tests check that bad indices,
 * capacity zero and SetCapacity behave as expected. A model test then runs random operation
 * sequences against a std::deque held to the same capacity. Every comparison reads elements
 * through Contents, so it checks logical order from the head rather than slot order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>

#include "path/fixed_deque.h"

using corvane::FixedDeque;

namespace {

// The deque's elements from head on, through At.
std::deque<int> Contents(FixedDeque<int>& d) {
    std::deque<int> out;
    // Index i counts from the head, so this yields logical order even when the elements straddle
    // the end of the slot array.
    for (std::uint32_t i = 0; i < d.Size(); ++i) out.push_back(d.At(i));
    return out;
}

}  // namespace

TEST(FixedDequeLayout, PushFrontOnEmptyWrapsToTheLastSlot) {
    FixedDeque<int> d(4);
    ASSERT_TRUE(d.PushFront(7));
    // Head steps back from slot 0 to slot 3 (0 - 1 wrapped mod 4), while Tail stays at 0, one past
    // the only element in slot 3.
    EXPECT_EQ(d.Head(), 3u);
    EXPECT_EQ(d.Tail(), 0u);
    EXPECT_EQ(d.Back(), 7);
    EXPECT_EQ(d.Slot(3), 7);
    EXPECT_EQ(d.Size(), 1u);
}

TEST(FixedDequeLayout, EraseAtCountsFromTheHeadAcrossTheWrap) {
    const int a = 1, b = 2;
    {
        FixedDeque<int> d(4);
        ASSERT_TRUE(d.PushBack(b));
        ASSERT_TRUE(d.PushFront(a));
        // Logical order is a then b, stored in slot 3 then slot 0, so the deque now spans the
        // wrap.
        EXPECT_EQ(d.Head(), 3u);
        EXPECT_EQ(d.Tail(), 1u);
        EXPECT_EQ(d.Slot(3), a);
        EXPECT_EQ(d.Slot(0), b);
        // Index 0 is the head, so this removes a from slot 3, not whatever sits in slot 0.
        ASSERT_TRUE(d.EraseAt(0));
        EXPECT_EQ(Contents(d), std::deque<int>{b});
    }
    {
        FixedDeque<int> d(4);
        ASSERT_TRUE(d.PushBack(b));
        ASSERT_TRUE(d.PushFront(a));
        // Index 1 is slot (3 + 1) mod 4 = 0, so this removes b.
        ASSERT_TRUE(d.EraseAt(1));
        EXPECT_EQ(Contents(d), std::deque<int>{a});
    }
}

TEST(FixedDequeLayout, InsertingIntoTheLastFreeSlotFillsTheDeque) {
    FixedDeque<int> d(4);
    for (int v : {1, 2, 3}) ASSERT_TRUE(d.PushBack(v));
    // The first three values fill slots 0 to 2 with Tail at 3, and the insert takes the last free
    // slot.
    ASSERT_TRUE(d.InsertAt(1, 9));
    EXPECT_EQ(Contents(d), (std::deque<int>{1, 9, 2, 3}));
    // Head and Tail are equal here, as they are when the deque is empty; only Size (4, not 0)
    // marks the deque as full.
    EXPECT_EQ(d.Head(), 0u);
    EXPECT_EQ(d.Tail(), 0u);
    EXPECT_EQ(d.Size(), 4u);
    // A full deque rejects every kind of insertion and leaves its contents as they were.
    EXPECT_FALSE(d.PushBack(5));
    EXPECT_FALSE(d.PushFront(5));
    EXPECT_FALSE(d.InsertAt(2, 5));
    EXPECT_EQ(Contents(d), (std::deque<int>{1, 9, 2, 3}));
}

TEST(FixedDequeLayout, ErasingTheOnlyElementEmptiesTheDeque) {
    FixedDeque<int> d(3);
    ASSERT_TRUE(d.PushBack(1));
    ASSERT_TRUE(d.PopFront());
    ASSERT_TRUE(d.PushBack(2));  // head and tail now at slot 1
    // The only element sits in slot 1, not slot 0, yet erasing index 0 must still empty the deque.
    ASSERT_TRUE(d.EraseAt(0));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.Size(), 0u);
    // Once the deque is empty, every removal fails.
    EXPECT_FALSE(d.EraseAt(0));
    EXPECT_FALSE(d.PopBack());
    EXPECT_FALSE(d.PopFront());
}

TEST(FixedDequeBounds, IndicesPastTheEndFailWithoutWrappingOntoAnEnd) {
    FixedDeque<int> d(4);
    ASSERT_TRUE(d.PushBack(1));
    // Index 4 lands on the head slot and 5 on the tail slot of the ring: still past the end.
    for (std::uint32_t i : {2u, 4u, 5u, 8u, 0xFFFFFFFFu}) {
        // With Size 1, InsertAt accepts only 0 and 1 and EraseAt only 0. 0xFFFFFFFF, the largest
        // index, must be rejected rather than reduced modulo the capacity.
        EXPECT_FALSE(d.InsertAt(i, 9)) << i;
        EXPECT_FALSE(d.EraseAt(i)) << i;
    }
    EXPECT_FALSE(d.EraseAt(1));
    EXPECT_EQ(Contents(d), std::deque<int>{1});
}

TEST(FixedDequeBounds, CapacityZeroHoldsNothing) {
    // With capacity 0, even InsertAt(0), which is in range on an empty deque, fails because there
    // is no slot.
    FixedDeque<int> d(0);
    EXPECT_FALSE(d.PushBack(1));
    EXPECT_FALSE(d.PushFront(1));
    EXPECT_FALSE(d.InsertAt(0, 1));
    EXPECT_FALSE(d.InsertAt(1, 1));
    EXPECT_FALSE(d.EraseAt(0));
    EXPECT_FALSE(d.PopBack());
    EXPECT_FALSE(d.PopFront());
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.Size(), 0u);
    // Setting capacity 0 succeeds, and the deque still holds nothing.
    EXPECT_TRUE(d.SetCapacity(0));
    EXPECT_FALSE(d.PushBack(1));
}

TEST(FixedDequeBounds, SetCapacityDropsTheContents) {
    FixedDeque<int> d(2);
    ASSERT_TRUE(d.PushBack(1));
    ASSERT_TRUE(d.PushBack(2));
    EXPECT_FALSE(d.PushBack(3));
    // Growing the capacity still empties the deque; nothing carries over.
    ASSERT_TRUE(d.SetCapacity(3));
    EXPECT_EQ(d.Size(), 0u);
    EXPECT_EQ(d.Capacity(), 3u);
    for (int v : {4, 5, 6}) EXPECT_TRUE(d.PushBack(v));
    EXPECT_EQ(Contents(d), (std::deque<int>{4, 5, 6}));
}

// Random operation sequences against std::deque with the same capacity limit.
TEST(FixedDequeModel, RandomOperationsMatchStdDeque) {
    // A fixed seed makes every failing sequence reproducible.
    std::mt19937 rng(20);
    // Capacity 0 is included, so every insertion in those rounds must fail.
    for (std::uint32_t capacity = 0; capacity <= 9; ++capacity) {
        for (int round = 0; round < 20; ++round) {
            FixedDeque<int> d(capacity);
            std::deque<int> model;
            for (int step = 0; step < 300; ++step) {
                const int op = std::uniform_int_distribution<int>(0, 8)(rng);
                const int value = std::uniform_int_distribution<int>(0, 999)(rng);
                // n is the size before the operation, and the expected results below are all
                // judged against it.
                const auto n = static_cast<std::uint32_t>(model.size());
                // Mostly valid indices, sometimes past the end or far beyond.
                std::uint32_t index = std::uniform_int_distribution<std::uint32_t>(0, n + 2)(rng);
                // About one step in sixteen adds the capacity; for example, with n = 2 and
                // capacity 4, the index can reach 8.
                if (std::uniform_int_distribution<int>(0, 15)(rng) == 0) index += capacity;
                const bool room = n < capacity;
                switch (op) {
                    case 0:
                        ASSERT_EQ(d.PushBack(value), room);
                        if (room) model.push_back(value);
                        break;
                    case 1:
                        ASSERT_EQ(d.PushFront(value), room);
                        if (room) model.push_front(value);
                        break;
                    case 2:
                        ASSERT_EQ(d.PopBack(), n > 0);
                        if (n > 0) model.pop_back();
                        break;
                    case 3:
                        ASSERT_EQ(d.PopFront(), n > 0);
                        if (n > 0) model.pop_front();
                        break;
                    case 4:
                    case 5: {
                        // Index n is a valid insert position (it appends), so the check is <= here
                        // but < for erase.
                        const bool ok = room && index <= n;
                        ASSERT_EQ(d.InsertAt(index, value), ok) << "insert " << index << " of " << n;
                        if (ok) model.insert(model.begin() + index, value);
                        break;
                    }
                    case 6:
                    case 7: {
                        const bool ok = index < n;
                        ASSERT_EQ(d.EraseAt(index), ok) << "erase " << index << " of " << n;
                        if (ok) model.erase(model.begin() + index);
                        break;
                    }
                    // Only op 8 reaches here. A value divisible by 10 (about one time in ten)
                    // clears both containers; otherwise an element is overwritten in place.
                    default:
                        if (value % 10 == 0) {
                            d.Clear();
                            model.clear();
                        } else if (n > 0) {
                            // index % n keeps the index in range, and the assignment relies on At
                            // returning a writable reference.
                            d.At(index % n) = value;
                            model[index % n] = value;
                        }
                        break;
                }
                // These checks run after every step, so a broken invariant is caught at the
                // operation that caused it.
                ASSERT_EQ(d.Size(), model.size());
                ASSERT_EQ(d.IsEmpty(), model.empty());
                ASSERT_EQ(d.IsFull(), model.size() == capacity);
                ASSERT_EQ(Contents(d), model);
                // Back is only checked when the deque is not empty.
                if (!model.empty()) {
                    ASSERT_EQ(d.Back(), model.back());
                }
            }
        }
    }
}

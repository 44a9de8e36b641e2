// Node: one search node of the grid planner.
#pragma once

#include <cstdint>

namespace corvane {

struct Node {
    Node* parent;   // the node it was reached from; null for the start
    std::int32_t x;
    std::int32_t y;
    float f;        // sort key of the open list
    float g;        // cost from the start
    Node* next;     // link of its NodeHashTable bucket chain
    // Where the planner's open list keeps it: its heap slot (kNotOpen outside the list)
    // and its insertion number, which orders nodes of equal f (older first).
    std::uint32_t openSlot;
    std::uint64_t order;
};

inline constexpr std::uint32_t kNotOpen = 0xFFFFFFFFu;

}  // namespace corvane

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
};

}  // namespace corvane

#include "path/planner.h"

#include <algorithm>
#include <cfloat>
#include <new>

namespace corvane {

Planner::Planner() = default;

Planner::~Planner() {
    ReleaseNodes();
    result = nullptr;
    FreeGrid();
}

void Planner::FreeGrid() {
    delete[] costGrid;
    costGrid = nullptr;
    delete[] cellNodes;
    cellNodes = nullptr;
}

bool Planner::Initialize(const PlannerParams& p) {
    if (p.startX < 0 || p.startX >= p.width || p.goalX < 0 || p.goalX >= p.width) return false;
    if (p.startY < 0 || p.startY >= p.height || p.goalY < 0 || p.goalY >= p.height) return false;
    if (p.startX == p.goalX && p.startY == p.goalY) return false;
    if (p.map == nullptr) return false;

    // Nodes of an unfinished search belong to the pool that is about to be replaced.
    ReleaseNodes();
    FreeGrid();
    searchCount = 0;
    result = nullptr;
    params = PlannerParams{};

    const std::uint64_t cells = static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height);
    // The pool and the open list count their elements in 32 bits.
    if (cells > UINT32_MAX) return false;
    costGrid = new (std::nothrow) float[cells];
    if (costGrid == nullptr) return false;

    float max = 0;
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            const std::uint64_t i = static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y) * p.width;
            double v = p.map[i];
            float cost = -1.0f;
            if (v > 0) {
                // Clamped so that an infinite or huge value still gives finite costs.
                v = std::min(v, static_cast<double>(FLT_MAX));
                const float f = static_cast<float>(v);
                if (f > 0) {
                    cost = f;
                    if (f > max) max = f;
                }
            }
            costGrid[i] = cost;
        }
    }
    if (!(max > 0)) return false;
    for (std::uint64_t i = 0; i < cells; ++i)
        if (costGrid[i] > 0) costGrid[i] = costGrid[i] / max + 1.0f;

    const auto cells32 = static_cast<std::uint32_t>(cells);
    if (!nodes.Allocate(p.poolSize != 0 ? p.poolSize : cells32)) return false;
    if (!openList.SetCapacity(p.openCapacity != 0 ? p.openCapacity : cells32)) return false;
    closedSet.Allocate(p.hashBits);
    if (closedSet.BucketCount() == 0) return false;
    cellNodes = new (std::nothrow) Node*[cells];
    if (cellNodes == nullptr) return false;
    std::fill_n(cellNodes, cells, nullptr);

    params = p;
    result = nullptr;
    if (!(params.weight >= 0)) params.weight = 0;
    if (params.weight > 1) params.weight = 1;
    searchCount = 0;
    finished = true;
    return true;
}

void Planner::BeginSearch() {
    // Nodes left by a search that was not ended would stay marked in their cells.
    ReleaseNodes();
    finished = false;
    searchCount = 0;
    result = nullptr;
}

void Planner::EndSearch() {
    ReleaseNodes();
    result = nullptr;
    finished = true;
}

void Planner::ReleaseNodes() {
    const std::uint32_t open = openList.Size();
    for (std::uint32_t i = 0; i < open; ++i) {
        Node* node = openList.At(i);
        if (node == nullptr) continue;
        node->openSlot = kNotOpen;
        if (cellNodes != nullptr) cellNodes[CellIndex(node->x, node->y)] = nullptr;
        nodes.GiveBack();
    }
    openList.Clear();
    if (cellNodes != nullptr) {
        NodeHashIterator it(&closedSet);
        for (Node* node = it.First(); node != nullptr; node = it.Next())
            cellNodes[CellIndex(node->x, node->y)] = nullptr;
    }
    closedSet.ReleaseAll(nodes);
    insertions = 0;
}

float Planner::GetPathCost() const { return result != nullptr ? result->g : -1.0f; }

std::uint32_t Planner::GetPathNodeCount() const {
    std::uint32_t n = 0;
    for (const Node* node = result; node != nullptr; node = node->parent) ++n;
    return n;
}

std::uint32_t Planner::GetOpenCount() const { return openList.Size(); }

std::uint32_t Planner::GetClosedCount() const { return closedSet.Count(); }

float Planner::CostAt(std::int32_t x, std::int32_t y) const {
    if (costGrid == nullptr || x < 0 || y < 0 || x >= params.width || y >= params.height) return -1.0f;
    return costGrid[CellIndex(x, y)];
}

bool Planner::OpenInsert(Node* node) {
    node->order = insertions++;
    if (!openList.PushBack(node)) {
        node->openSlot = kNotOpen;
        return false;
    }
    SiftUp(openList.Size() - 1, node);
    return true;
}

Node* Planner::OpenTakeBest() {
    Node* const best = openList.At(0);
    Node* const last = openList.Back();
    openList.PopBack();
    if (last != best) SiftDown(0, last);
    best->openSlot = kNotOpen;
    return best;
}

void Planner::OpenRemove(Node* node) {
    const std::uint32_t slot = node->openSlot;
    Node* const last = openList.Back();
    openList.PopBack();
    node->openSlot = kNotOpen;
    if (last == node) return;
    if (slot > 0 && OpenBefore(last, openList.At((slot - 1) / 2)))
        SiftUp(slot, last);
    else
        SiftDown(slot, last);
}

void Planner::SiftUp(std::uint32_t slot, Node* node) {
    while (slot > 0) {
        const std::uint32_t up = (slot - 1) / 2;
        Node* const above = openList.At(up);
        if (!OpenBefore(node, above)) break;
        OpenPlace(slot, above);
        slot = up;
    }
    OpenPlace(slot, node);
}

void Planner::SiftDown(std::uint32_t slot, Node* node) {
    const std::uint64_t n = openList.Size();
    for (;;) {
        std::uint64_t child = 2 * static_cast<std::uint64_t>(slot) + 1;
        if (child >= n) break;
        Node* best = openList.At(static_cast<std::uint32_t>(child));
        if (child + 1 < n) {
            Node* const right = openList.At(static_cast<std::uint32_t>(child + 1));
            if (OpenBefore(right, best)) {
                best = right;
                ++child;
            }
        }
        if (!OpenBefore(best, node)) break;
        OpenPlace(slot, best);
        slot = static_cast<std::uint32_t>(child);
    }
    OpenPlace(slot, node);
}

}  // namespace corvane

#include "path/planner.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "path/large_block.h"

namespace corvane {

Planner::Planner() = default;

Planner::~Planner() {
    ReleaseNodes();
    result = nullptr;
    FreeGrid();
}

void Planner::FreeGrid() {
    FreeLargeArray(costGrid, gridCells);
    costGrid = nullptr;
    FreeLargeArray(openKeys, openKeyCount);
    openKeys = nullptr;
    openKeyCount = 0;
    FreeLargeBlock(cellNodes.table, cellNodes.Bytes(gridCells));  // null does nothing
    cellNodes.table = nullptr;
    markedNodes = 0;
    gridCells = 0;
    preparedNodes = 0;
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
    costGrid = AllocateLargeArray<float>(cells);
    if (costGrid == nullptr) return false;
    gridCells = cells;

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
    const std::uint32_t poolSize = p.poolSize != 0 ? p.poolSize : cells32;
    const std::uint32_t openCapacity = p.openCapacity != 0 ? p.openCapacity : cells32;
    // In the order a search first writes them, so that on a fresh heap the pages it
    // writes lie close together: after the cost grid the cell marks (written nearly whole),
    // then the arrays filled from the front (the open keys, the node pool, the open list).
    CellMarks marks;
    marks.narrow = poolSize <= 0xFFFFu;
    marks.table = AllocateLargeBlock(marks.Bytes(cells), true);
    if (marks.table == nullptr) return false;
    openKeys = AllocateLargeArray<OpenKey>(openCapacity);
    openKeyCount = openKeys != nullptr ? openCapacity : 0;
    const bool sized = [&] {
        if (openKeys == nullptr || !nodes.Allocate(poolSize)) return false;
        closedSet.Allocate(p.hashBits);
        return closedSet.BucketCount() != 0 && openList.SetCapacity(openCapacity);
    }();
    if (!sized) {
        FreeLargeBlock(marks.table, marks.Bytes(cells));
        return false;
    }
    // Last: a planner whose Initialize failed has no cell marks, and its searches find nothing.
    cellNodes = marks;

    params = p;
    result = nullptr;
    if (!(params.weight >= 0)) params.weight = 0;
    if (params.weight > 1) params.weight = 1;
    searchCount = 0;
    finished = true;
    return true;
}

void Planner::BeginSearch() {
    ReleaseNodes();
    ClearCellMarks();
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
    // Every node handed out since the pool's first one lies in one of the two lists, so
    // the lists are emptied whole (one GiveBack per node held, as both lists' releases
    // would do). The nodes keep their cells until they are taken again.
    const std::uint32_t taken = nodes.NextIndex();
    markedNodes = std::max(markedNodes, taken);
    openList.Clear();
    closedSet.ClearBuckets();
    for (std::uint32_t i = 0; i < taken; ++i) nodes.GiveBack();
    insertions = 0;
}

void Planner::ClearCellMarks() {
    // The marked cells are those of the pool's first nodes, in memory order.
    const std::uint64_t cells = static_cast<std::uint64_t>(params.width) * static_cast<std::uint64_t>(params.height);
    if (cellNodes.table != nullptr) {
        // After a search over much of the map one sweep is cheaper than scattered stores.
        if (markedNodes > cells / 16) {
            std::memset(cellNodes.table, 0, cellNodes.Bytes(cells));
        } else {
            for (std::uint32_t i = 0; i < markedNodes; ++i) {
                const Node* node = nodes.NodeAt(i);
                cellNodes.Set(CellIndex(node->x, node->y), 0);
            }
        }
    }
    markedNodes = 0;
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

void Planner::PrepareNodes(std::uint32_t index) {
    const std::uint32_t end = index + std::min(kPreparedNodes, nodes.Count() - index);
    const std::size_t poolBytes = std::size_t{nodes.Count()} * sizeof(Node);
    // A pool whose first pages are in memory lies where an earlier planner's did: its
    // pages come without faults, and readying them would only cost a system call each.
    if (index == 0 && LargeBlockPagesInMemory(nodes.NodeAt(0), poolBytes, 0, std::size_t{end} * sizeof(Node))) {
        preparedNodes = nodes.Count();
        return;
    }
    PrepareLargeBlockPages(nodes.NodeAt(0), poolBytes, std::size_t{index} * sizeof(Node), std::size_t{end} * sizeof(Node));
    preparedNodes = end;
}

Node* Planner::TakeNodeFor(std::int32_t x, std::int32_t y) {
    Node* const node = nodes.Take();
    if (node == nullptr) return nullptr;
    const std::uint32_t index = nodes.NextIndex() - 1;
    if (index >= preparedNodes) PrepareNodes(index);
    node->x = x;
    node->y = y;
    node->next = nullptr;  // in neither list yet
    cellNodes.Set(CellIndex(x, y), index + 1);
    return node;
}

bool Planner::OpenInsert(Node* node) {
    if (!openList.PushBack(node)) return false;
    SiftUp(Arrays(), openList.Size() - 1, OpenKey{insertions++, FloatSortKey(node->f), nodes.IndexOf(node)});
    return true;
}

Node* Planner::OpenTakeBest() {
    const OpenArrays a = Arrays();
    Node* const best = a.pool + a.keys[0].index;
    best->next = nullptr;
    const std::uint32_t n = openList.Size() - 1;
    const OpenKey lastKey = a.keys[n];
    openList.PopBack();
    if (n == 0) return best;
    // The hole left at the top goes down along the best children to the bottom, where
    // the last key belongs nearly always; that key then rises as far as it must.
    std::uint32_t slot = 0;
    for (;;) {
        const std::uint64_t first = kOpenArity * static_cast<std::uint64_t>(slot) + 1;
        if (first >= n) break;
        const auto c = static_cast<std::uint32_t>(BestChild(a.keys, first, n));
        a.Place(slot, a.keys[c]);
        slot = c;
    }
    SiftUp(a, slot, lastKey);
    return best;
}

inline std::uint64_t Planner::BestChild(const OpenKey* keys, std::uint64_t first, std::uint64_t size) {
    if (first + kOpenArity <= size) {
        // All four: two pairs, then their winners, without a branch on the keys.
        const std::uint64_t left = first + OpenBefore(keys[first + 1], keys[first]);
        const std::uint64_t right = first + 2 + OpenBefore(keys[first + 3], keys[first + 2]);
        return OpenBefore(keys[right], keys[left]) ? right : left;
    }
    std::uint64_t best = first;
    for (std::uint64_t c = first + 1; c < size; ++c)
        if (OpenBefore(keys[c], keys[best])) best = c;
    return best;
}

void Planner::OpenReinsert(Node* node) {
    const OpenArrays a = Arrays();
    const std::uint32_t index = nodes.IndexOf(node);
    const std::uint32_t slot = OpenSlotOf(node);
    const OpenKey key{insertions++, FloatSortKey(node->f), index};
    if (slot > 0 && OpenBefore(key, a.keys[(slot - 1) / kOpenArity]))
        SiftUp(a, slot, key);
    else
        SiftDown(a, openList.Size(), slot, key);
}

inline void Planner::SiftUp(const OpenArrays& a, std::uint32_t slot, const OpenKey& key) {
    while (slot > 0) {
        const std::uint32_t up = (slot - 1) / kOpenArity;
        if (!OpenBefore(key, a.keys[up])) break;
        a.Place(slot, a.keys[up]);
        slot = up;
    }
    a.Place(slot, key);
}

void Planner::SiftDown(const OpenArrays& a, std::uint32_t size, std::uint32_t slot, const OpenKey& key) {
    for (;;) {
        const std::uint64_t first = kOpenArity * static_cast<std::uint64_t>(slot) + 1;
        if (first >= size) break;
        const auto c = static_cast<std::uint32_t>(BestChild(a.keys, first, size));
        if (!OpenBefore(a.keys[c], key)) break;
        a.Place(slot, a.keys[c]);
        slot = c;
    }
    a.Place(slot, key);
}

}  // namespace corvane

// Planner: a best-first search over a cost grid, with its node pool, open list and
// closed set sized once by Initialize so that a search allocates nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "path/fixed_deque.h"
#include "path/node.h"
#include "path/node_factory.h"
#include "path/node_hash_table.h"

namespace corvane {

struct PlannerParams {
    std::int32_t startX, startY, goalX, goalY;
    std::uint8_t useDiagonalFactor;
    std::uint8_t allowDiagonals;
    std::uint32_t poolSize;      // 0: width x height
    std::uint32_t openCapacity;  // 0: width x height
    std::uint32_t hashBits;
    float weight;                // 0 orders by g alone, 0.5 like g + h, 1 by h alone
    std::int32_t width, height;
    const double* map;           // cell (x, y) at x + y x width
};

// An unsigned number that orders as the float does: for floats a and b (not NaN), a < b
// exactly when FloatSortKey(a) < FloatSortKey(b), and -0 and +0 have one key.
inline std::uint32_t FloatSortKey(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value + 0.0f);  // -0 becomes +0
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The step factor of a diagonal move: one float step above the nearest to sqrt(2).
inline constexpr std::uint32_t kDiagonalFactorBits = 0x3FB504F4u;

class Planner {
public:
    Planner();
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // False for a start or goal outside the map, start = goal, a map without any
    // value above 0, or storage that cannot be had.
    bool Initialize(const PlannerParams& params);
    virtual void BeginSearch();
    // Runs the search to its end; a route exists when Result() is then not null.
    virtual bool Search() = 0;
    // Gives every node back and empties both lists.
    virtual void EndSearch();

    float GetPathCost() const;
    std::uint32_t GetPathNodeCount() const;
    std::uint32_t GetOpenCount() const;
    std::uint32_t GetClosedCount() const;
    const Node* Result() const { return result; }
    bool IsFinished() const { return finished; }
    std::uint32_t SearchCount() const { return searchCount; }
    const PlannerParams& Params() const { return params; }
    // The step cost into a cell: -1 for a blocked one.
    float CostAt(std::int32_t x, std::int32_t y) const;

protected:
    std::uint64_t CellIndex(std::int32_t x, std::int32_t y) const {
        return static_cast<std::uint64_t>(x) +
               static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(params.width);
    }
    // The open list is a four-ary heap (in the sort keys beside the deque): half as deep
    // as a binary one, so a removal moves half as many keys. It is ordered by f and then
    // by insertion, no two keys alike, so its shape never changes which node comes out;
    // it takes nodes out in the order of a list kept sorted by f where a new node goes
    // in front of the ones of equal f.
    bool OpenInsert(Node* node);
    Node* OpenTakeBest();
    // An open node with a new f: it takes a new insertion number and its place in the
    // order, as if it had been removed and inserted again.
    void OpenReinsert(Node* node);
    // An open node keeps its heap slot in its `next` field, which only the closed set's
    // chains use otherwise (a node is in one list at a time): tagged in the lowest bit,
    // which no node's address has, so that no array of a slot per node is needed.
    static_assert(alignof(Node) > 1, "the open mark needs the lowest address bit free");
    static bool IsOpen(const Node* node) { return (reinterpret_cast<std::uintptr_t>(node->next) & 1) != 0; }
    static Node* OpenMark(std::uint32_t slot) {
        return reinterpret_cast<Node*>((static_cast<std::uintptr_t>(slot) << 1) | 1);
    }
    static std::uint32_t OpenSlotOf(const Node* node) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node->next) >> 1);
    }
    // Takes a node from the pool for a cell and marks the cell with it; null when the
    // pool is used up.
    Node* TakeNodeFor(std::int32_t x, std::int32_t y);
    // Readies the pool's pages for the next kPreparedNodes nodes from node `index` on: a
    // search takes its nodes in pool order, and a page of the pool faulted in on its own
    // in the middle of a search costs several times what a page of a batch does.
    void PrepareNodes(std::uint32_t index);
    static constexpr std::uint32_t kPreparedNodes = 512;
    // Gives every node back and empties both lists; the cells stay marked.
    void ReleaseNodes();
    // Clears the cell marks of the nodes handed out since the last clearing.
    void ClearCellMarks();
    void FreeGrid();

    bool finished = true;
    NodeFactory nodes;
    PlannerParams params{};
    float* costGrid = nullptr;
    // The one node of each cell in the current search (pool index + 1, 0 for none), so
    // that neither list has to be searched for a cell. Two bytes a cell where every mark
    // fits (a pool of at most 65,535 nodes), else four: a first route pays for every page of
    // the table that it touches.
    struct CellMarks {
        void* table = nullptr;
        bool narrow = false;
        void Set(std::uint64_t cell, std::uint32_t mark) const {
            if (narrow)
                static_cast<std::uint16_t*>(table)[cell] = static_cast<std::uint16_t>(mark);
            else
                static_cast<std::uint32_t*>(table)[cell] = mark;
        }
        std::size_t Bytes(std::uint64_t cells) const { return static_cast<std::size_t>(cells) * (narrow ? 2 : 4); }
    };
    CellMarks cellNodes;
    // Nodes 0 .. markedNodes - 1 of the pool still mark their cells: a search that ends
    // leaves its marks for the next one to clear, since a planner that is destroyed or
    // sized again after its search (as every route command's is) never reads them.
    std::uint32_t markedNodes = 0;
    std::uint64_t gridCells = 0;  // the size of costGrid, and of cellNodes when it exists
    // Nodes 0 .. preparedNodes - 1 of the pool lie on pages already made ready.
    std::uint32_t preparedNodes = 0;
    std::uint32_t searchCount = 0;
    FixedDeque<Node*> openList;
    NodeHashTable closedSet;
    Node* result = nullptr;
    std::uint64_t insertions = 0;

private:
    // The sort key of an open node, kept beside the list so that restoring the heap
    // reads one small array instead of every node on the way.
    struct OpenKey {
        std::uint64_t order;
        std::uint32_t f;      // FloatSortKey of the node's f: keys compare as integers
        std::uint32_t index;  // the node's pool index
    };
    // Without branches: which of two children goes first is a coin toss the processor
    // cannot predict.
    static bool OpenBefore(const OpenKey& a, const OpenKey& b) {
        return (a.f < b.f) | ((a.f == b.f) & (a.order < b.order));
    }
    // The arrays a heap operation moves entries in, read once into locals: stores through
    // them could otherwise alias the members and make the compiler reload them.
    // The heap's order lives in the keys alone (a key names its node): the open list's
    // own slots only count the open nodes.
    struct OpenArrays {
        OpenKey* keys;
        Node* pool;
        void Place(std::uint32_t slot, const OpenKey& key) const {
            keys[slot] = key;
            pool[key.index].next = OpenMark(slot);
        }
    };
    OpenArrays Arrays() { return {openKeys, nodes.NodeAt(0)}; }
    static constexpr std::uint64_t kOpenArity = 4;
    // The best of the children from `first` (at most kOpenArity, those below `size`).
    [[gnu::always_inline]] static std::uint64_t BestChild(const OpenKey* keys, std::uint64_t first, std::uint64_t size);
    [[gnu::always_inline]] static void SiftUp(const OpenArrays& a, std::uint32_t slot, const OpenKey& key);
    static void SiftDown(const OpenArrays& a, std::uint32_t size, std::uint32_t slot, const OpenKey& key);

    OpenKey* openKeys = nullptr;  // one per open-list slot
    std::uint32_t openKeyCount = 0;
};

}  // namespace corvane

#include "path/node_factory.h"

#include "path/large_block.h"

namespace corvane {

NodeFactory::~NodeFactory() { Release(); }

void NodeFactory::Release() {
    FreeLargeArray(pool_, count_);
    pool_ = nullptr;
    count_ = 0;
}

bool NodeFactory::Allocate(std::uint32_t count) {
    if (count == 0) return false;
    Release();
    next_ = 0;
    // Fields stay uninitialised: every user sets them when it takes a node.
    pool_ = AllocateLargeArray<Node>(count);
    if (pool_ == nullptr) return false;
    count_ = count;
    return true;
}

}  // namespace corvane

#include "path/node_factory.h"

#include <new>

namespace corvane {

NodeFactory::~NodeFactory() { Release(); }

void NodeFactory::Release() {
    delete[] pool_;
    pool_ = nullptr;
    count_ = 0;
}

bool NodeFactory::Allocate(std::uint32_t count) {
    if (count == 0) return false;
    Release();
    next_ = 0;
    // Fields stay uninitialised: every user sets them when it takes a node.
    pool_ = new (std::nothrow) Node[count];
    if (pool_ == nullptr) return false;
    count_ = count;
    return true;
}

Node* NodeFactory::Take() {
    if (pool_ == nullptr || next_ >= count_) return nullptr;
    return &pool_[next_++];
}

void NodeFactory::GiveBack() {
    if (next_ > 0) --next_;
}

}  // namespace corvane

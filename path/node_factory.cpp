#include "path/node_factory.h"

#include <new>

namespace corvane {

NodeFactory::~NodeFactory() { Release(); }

void NodeFactory::Release() {
    for (std::uint32_t b = blockCount_; b-- > 0;) delete[] blocks_[b];
    delete[] blocks_;
    blocks_ = nullptr;
    blockCount_ = 0;
    count_ = 0;
}

bool NodeFactory::Allocate(std::uint32_t count) {
    if (count == 0) return false;
    Release();
    next_ = 0;
    const std::uint32_t blocks = static_cast<std::uint32_t>((static_cast<std::uint64_t>(count) + kBlockSize - 1) >> kBlockBits);
    blocks_ = new (std::nothrow) Node*[blocks];
    if (blocks_ == nullptr) return false;
    // Fields stay uninitialised: every user sets them when it takes a node.
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint32_t size = b + 1 < blocks ? kBlockSize : count - b * kBlockSize;
        blocks_[b] = new (std::nothrow) Node[size];
        if (blocks_[b] == nullptr) {
            Release();
            return false;
        }
        blockCount_ = b + 1;
    }
    count_ = count;
    return true;
}

}  // namespace corvane

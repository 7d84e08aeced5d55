// Blocks of a node pool: each twice the last, up to a bound, so a small container
// stays small and a large one takes few blocks.
#include "libs/base/node_pool.h"

#include <algorithm>

namespace {

constexpr size_t kMostNodesPerBlock = 4096;

}  // namespace

NodePool::~NodePool() {
  while (blocks_) {
    Block* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
}

void NodePool::NewBlock(size_t size) {
  const size_t header = RoundedUp(sizeof(Block));
  const size_t step = size;  // rounded up by Allocate
  auto* block = static_cast<Block*>(::operator new(header + step * nodesPerBlock_));
  block->next = blocks_;
  blocks_ = block;
  cursor_ = reinterpret_cast<std::byte*>(block) + header;
  left_ = step * nodesPerBlock_;
  nodesPerBlock_ = std::min(nodesPerBlock_ * 2, kMostNodesPerBlock);
}

// String objects that share blocks of memory.
#include "common/string_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "common/script_exception.h"
#include "common/script_string_impl.h"
#include "common/sstring.h"

struct StringBlocks::Block {
  std::atomic<int32_t> live{1};  // its strings, and the maker while it fills the block

  void Drop() {
    if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~Block();
      ::operator delete(this);
    }
  }
};

namespace {

constexpr size_t kAlign = alignof(std::max_align_t) < 8 ? 8 : alignof(std::max_align_t);
constexpr size_t Rounded(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
constexpr size_t kHeader = Rounded(sizeof(StringBlocks::Block));
constexpr size_t kLead = Rounded(sizeof(void*));  // the block's address before each string

}  // namespace

// Each string lies right after the address of its block; deleting it gives back its share
// of the block instead of freeing memory of its own.
template <class Base>
void BlockString<Base>::operator delete(void* object) {
  (*(static_cast<StringBlocks::Block**>(object) - 1))->Drop();
}
template class BlockString<IScriptStringImpl>;
template class BlockString<IScriptStringImplEx>;

StringBlocks::~StringBlocks() {
  if (block_) block_->Drop();
}

void StringBlocks::NewBlock(size_t least) {
  const size_t bytes = std::max(kBlockBytes, kHeader + least);
  void* memory = ::operator new(bytes, std::nothrow);
  if (!memory) ThrowError("out of memory");
  if (block_) block_->Drop();
  block_ = ::new (memory) Block;
  free_ = static_cast<char*>(memory) + kHeader;
  left_ = bytes - kHeader;
}

IScriptString* StringBlocks::Make(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  // Lengths are int32, as every string's.
  if (bytes.size() > static_cast<size_t>(INT32_MAX) - 64) ThrowError("out of memory");
  const size_t need = kLead + Rounded(sizeof(IScriptStringImpl) + bytes.size() + 1);
  page_memory::CheckRoom(need);
  if (need > left_) NewBlock(need);
  char* at = free_;
  free_ += need;
  left_ -= need;
  *reinterpret_cast<Block**>(at + kLead - sizeof(Block*)) = block_;
  block_->live.fetch_add(1, std::memory_order_relaxed);
  IScriptStringImpl* s;
  const auto n = static_cast<int32_t>(bytes.size());
  if (sstring::EngineStrings()) {
    s = IScriptStringImpl::PlaceWithRoom<BlockString<IScriptStringImplEx>>(at + kLead, n);
  } else {
    s = IScriptStringImpl::PlaceWithRoom<BlockString<IScriptStringImpl>>(at + kLead, n);
  }
  char* text = const_cast<char*>(static_cast<IScriptString*>(s)->c_str());
  std::memcpy(text, bytes.data(), bytes.size());
  text[bytes.size()] = 0;
  s->Filled(n);
  return s;
}

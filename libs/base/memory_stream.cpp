// MemoryStream's block.
#include "libs/base/memory_stream.h"

#include <new>

#include "common/counted.h"
#include "common/value_rules.h"

_vm_data* IMemoryStreamImpl::GetProp(_vm_data* out, const char*) { return ReturnNull(out); }

_vm_data* IMemoryStreamImpl::Call(_vm_data* out, const char*, int32_t, _vm_data*) {
  return ReturnNull(out);
}

// The old block is freed first, so a zero, negative or failed size leaves the stream empty with
// size 0.
void IMemoryStreamImpl::Alloc(int32_t size) {
  data_.reset();
  size_ = 0;
  if (size == 0) return;
  if (size < 0) throw xexception(101);
  // With nothrow, running out of memory throws the same xexception(101) as a negative size.
  uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  if (!block) throw xexception(101);
  data_.reset(block);
  size_ = size;
}

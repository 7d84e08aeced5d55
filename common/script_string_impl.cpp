// Counted string objects.
#include "common/script_string_impl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

#include "common/script_exception.h"

// Relaxed ordering is enough here because a new reference is always taken from one already held.
// Release uses acq_rel so the thread that deletes the object sees the writes of every earlier
// holder.
int32_t IScriptStringImpl::AddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t IScriptStringImpl::Release() {
  // n is the count after this release, so only the caller that brings it to 0 deletes the object.
  int32_t n = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete this;
  return n;
}

// Drops a reference without deleting at 0, leaving the object for its caller to hand on or free.
int32_t IScriptStringImpl::Unref() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }


IScriptStringImpl::~IScriptStringImpl() { DropBuffer(); }

void IScriptStringImpl::DropBuffer() {
  // The room lies inside the object's own block, so only a buffer allocated separately is deleted.
  if (!InRoom(buffer_)) delete[] buffer_;
}

void IScriptStringImpl::Assign(const char* text) {
  // Assigning the string its own text does nothing. A null text with a null buffer still goes on,
  // leaving the string empty.
  if (text == buffer_ && text != nullptr) return;
  // Copy before freeing: the text may lie inside the old buffer.
  bool wanted = text && *text;
  char* copy = nullptr;
  size_t n = 0;
  if (wanted) {
    n = std::strlen(text);
    // Every length is read back as an int32.
    if (n > static_cast<size_t>(INT32_MAX)) ThrowError("out of memory");
    // A text that fits the room is moved with memmove, because it may overlap the room itself. For
    // example, room 40 and a 10-byte text copies 11 bytes, zero included.
    if (room_ >= 0 && n <= static_cast<size_t>(room_)) {
      std::memmove(Room(), text, n + 1);
      copy = Room();
    } else {
      copy = new (std::nothrow) char[n + 1];
      if (copy) std::memcpy(copy, text, n + 1);
    }
  }
  if (copy != buffer_) DropBuffer();
  buffer_ = copy;
  length_.store(copy ? static_cast<int32_t>(n) : 0, std::memory_order_relaxed);
  // The string is already left empty with length 0 when this throws, so the object stays usable
  // after a failed copy.
  if (wanted && !copy) ThrowError("out of memory");
}

char* IScriptStringImpl::Alloc(int32_t n) {
  DropBuffer();
  buffer_ = nullptr;
  // The length is unmeasured because the caller writes into the buffer; the next Length() measures
  // it with strlen.
  length_.store(kUnmeasured, std::memory_order_relaxed);
  if (n < 0) return nullptr;
  // Only a request larger than the room goes to the heap, and only that one asks the page's bound
  // first.
  if (n > room_ && !page_memory::HasRoom(size_t(n) + 1)) return nullptr;
  char* fresh = n <= room_ ? Room() : new (std::nothrow) char[size_t(n) + 1];
  if (!fresh) return nullptr;
  fresh[0] = 0;
  buffer_ = fresh;
  return buffer_;
}

int32_t IScriptStringImpl::Measure() {
  const int32_t length = buffer_ ? static_cast<int32_t>(std::strlen(buffer_)) : 0;
  length_.store(length, std::memory_order_relaxed);
  return length;
}

std::atomic<const std::type_info*> g_systemStringTypes[8];

// Types are compared by name, since each library has its own type record for the same class. A
// matching record is stored in the first free slot, or the loop stops where that record already
// sits, so later SystemString calls match it by pointer. With all 8 slots taken by other records,
// the string is still returned, just not remembered.
IScriptStringImpl* LearnSystemString(IScriptString* s, const std::type_info* type) {
  const char* name = type->name();
  const std::type_info* const system[] = {&typeid(IScriptStringImplEx), &typeid(IScriptStringImpl),
                                          &typeid(BlockString<IScriptStringImpl>),
                                          &typeid(BlockString<IScriptStringImplEx>)};
  if (std::none_of(std::begin(system), std::end(system),
                   [name](const std::type_info* known) { return std::strcmp(name, known->name()) == 0; })) {
    return nullptr;
  }
  for (auto& known : g_systemStringTypes) {
    const std::type_info* empty = nullptr;
    if (known.compare_exchange_strong(empty, type, std::memory_order_relaxed) || empty == type) break;
  }
  return static_cast<IScriptStringImpl*>(s);
}

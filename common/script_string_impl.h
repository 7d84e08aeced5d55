// The counted byte string object behind every text that crosses a library boundary.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <typeinfo>

#include "common/page_memory.h"
#include "common/script_object.h"

class VY_SHARED IScriptStringImpl : public IScriptString {
 public:
  IScriptStringImpl() = default;
  IScriptStringImpl(const IScriptStringImpl&) = delete;
  IScriptStringImpl& operator=(const IScriptStringImpl&) = delete;

  int32_t AddRef() override;
  int32_t Release() override;
  int32_t Unref() override;
  const char* GetTypeName() override { return "string"; }
  int32_t IsObject() override { return 0; }
  int32_t IsUserObject() override { return 0; }
  int32_t IsCollection() override { return 0; }
  int32_t IsEnumable() override { return 0; }

  // The text, or null while the string is empty.
  const char* c_str() override { return buffer_; }
  // Copies the text; throws "out of memory" when the copy cannot be made.
  void Assign(const char* text) override;
  // A writable buffer of n + 1 bytes holding "" at first; null when allocation fails.
  char* Alloc(int32_t n) override;

  virtual ~IScriptStringImpl();

  // A new string object (count 0) of the class String, with room for a text of
  // at least n bytes in its own block, so that making and dropping a text costs one
  // allocation instead of two; its buffer holds "" at first. Null without memory.
  template <class String>
  static String* NewWithRoom(int32_t n) {
    if (n < 0) return nullptr;
    // The allocator hands out blocks of 16k + 8 usable bytes: the rest of the last
    // step is room for appending at no cost.
    const size_t bytes = (sizeof(String) + size_t(n) + 1 + 8 + 15) / 16 * 16 - 8;
    page_memory::CheckRoom(bytes);
    void* block = ::operator new(bytes, std::nothrow);
    if (!block) return nullptr;
    const size_t room = bytes - sizeof(String) - 1;
    return PlaceWithRoom<String>(block, room > INT32_MAX ? n : static_cast<int32_t>(room));
  }
  // The same in memory the caller gives (sizeof(String) + n + 1 bytes), whose String
  // frees it in its own operator delete. The caller asked the page's bound for them.
  template <class String>
  static String* PlaceWithRoom(void* block, int32_t n) {
    static_assert(sizeof(String) == sizeof(IScriptStringImpl), "the room follows the object");
    String* s = ::new (block) String;
    s->room_ = n;
    s->buffer_ = s->Room();
    s->buffer_[0] = 0;
    s->length_.store(kUnmeasured, std::memory_order_relaxed);  // the caller fills the room
    return s;
  }
  // Appends bytes (no zero byte among them) to the text in place when the caller holds
  // the only reference and the room takes them; false, with nothing done, otherwise.
  // Nobody else can see the text change: no one else holds the object.
  bool AppendUnshared(std::string_view bytes) {
    return AppendUnshared(bytes.size(), 1, [bytes](char* to) { std::memcpy(to, bytes.data(), bytes.size()); });
  }
  // The same for more bytes that fill(char* to) writes after the text, when the object's
  // references are exactly the holders the caller names (a holder that is about to take
  // the text back counts as one of them).
  template <class Fill>
  bool AppendUnshared(size_t more, int32_t holders, Fill fill) {
    // Acquire: what other threads wrote before giving their references back is seen.
    if (count_.load(std::memory_order_acquire) != holders || !InRoom(buffer_)) return false;
    const int32_t length = Length();
    if (more > static_cast<size_t>(room_ - length)) return false;
    // An empty text may have no buffer at all.
    if (more) fill(buffer_ + length);
    const int32_t grown = length + static_cast<int32_t>(more);
    buffer_[grown] = 0;
    length_.store(grown, std::memory_order_relaxed);
    return true;
  }
  // The text's length; measured once when the text was filled from outside.
  int32_t Length() {
    const int32_t length = length_.load(std::memory_order_relaxed);
    return length != kUnmeasured ? length : Measure();
  }
  // The text as c_str gives it, never null, read without a call.
  const char* Text() const { return buffer_ ? buffer_ : ""; }
  // Tells the object that its room holds n bytes of text and a zero byte after them,
  // before anyone else reads it.
  void Filled(int32_t n) { length_.store(n, std::memory_order_relaxed); }
  // The bytes of room the block holds for text; -1 without room.
  int32_t RoomSize() const { return room_; }
  // Blocks made with room are one allocation of operator new, not of new String, so
  // deleting one must not pass the object's size; the pair keeps new and delete matched.
  static void* operator new(size_t n) { return ::operator new(n); }
  static void operator delete(void* block) { ::operator delete(block); }

 protected:
  char* buffer_ = nullptr;

 private:
  char* Room() { return reinterpret_cast<char*>(this) + sizeof(IScriptStringImpl); }
  bool InRoom(const char* p) { return room_ >= 0 && p == Room(); }
  // Frees the buffer unless it is the room.
  void DropBuffer();
  int32_t Measure();

  static constexpr int32_t kUnmeasured = -1;

  std::atomic<int32_t> count_{0};
  int32_t room_ = -1;  // bytes of text the block holds after the object; -1 without room
  // Bytes of the text, or kUnmeasured while it may be filled from outside (Alloc, room
  // handed out). Changed only while one holder has the object or before it is shared;
  // a shared text may be measured by several threads at once, each writing the same.
  std::atomic<int32_t> length_{0};
};

// The engine's string object: an empty text reads as "" instead of null.
class VY_SHARED IScriptStringImplEx : public IScriptStringImpl {
 public:
  const char* c_str() override { return buffer_ ? buffer_ : ""; }
};

// A string placed in a block that many strings share (StringBlocks): the base class with
// only its deleting changed, so its text and length read as the base's do.
template <class Base>
class BlockString final : public Base {
 public:
  static void operator delete(void* object);
};
extern template class BlockString<IScriptStringImpl>;
extern template class BlockString<IScriptStringImplEx>;

// The string object s (not null) as the base implementation when this library made it,
// of that class or the engine's variant; null for any other (another library's, a derived
// class, one placed in a shared block). Its type is told by one compare of the class's
// identity: no call.
inline IScriptStringImpl* OwnString(IScriptString* s) {
  const std::type_info* type = &typeid(*s);
  if (type == &typeid(IScriptStringImplEx) || type == &typeid(IScriptStringImpl)) return static_cast<IScriptStringImpl*>(s);
  return nullptr;
}

// Each of the system's libraries links its own copy of the string classes, so a string
// another one made has a type record of its own: these are the ones met so far, learnt by
// name once (the block-placed ones of this library too) and known after by one compare each.
extern std::atomic<const std::type_info*> g_systemStringTypes[8];
// s as the base implementation when its class, by name, is one of the two above or either
// placed in a shared block (BlockString); null for any other. Remembers its type record
// when there is room.
IScriptStringImpl* LearnSystemString(IScriptString* s, const std::type_info* type);

// OwnString for a string that any of the system's libraries made, for reading its text
// and length without a call.
inline IScriptStringImpl* SystemString(IScriptString* s) {
  if (IScriptStringImpl* own = OwnString(s)) return own;
  const std::type_info* type = &typeid(*s);
  for (const auto& known : g_systemStringTypes) {
    const std::type_info* learnt = known.load(std::memory_order_relaxed);
    if (learnt == type) return static_cast<IScriptStringImpl*>(s);
    if (!learnt) break;
  }
  return LearnSystemString(s, type);
}

// The text of a string object that may be absent or empty: never null.
inline const char* TextOf(IScriptString* s) {
  if (!s) return "";
  const char* t = s->c_str();
  return t ? t : "";
}

// The text of a string object (may be null) with its length, which a string the system's
// libraries made keeps.
inline std::string_view StringView(IScriptString* s) {
  if (!s) return {};
  if (IScriptStringImpl* own = SystemString(s)) return {own->Text(), static_cast<size_t>(own->Length())};
  return TextOf(s);
}

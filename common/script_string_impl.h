// The counted byte string object behind every text that crosses a library boundary.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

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
  // n bytes in its own block, so that making and dropping a text costs one
  // allocation instead of two; its buffer holds "" at first. Null without memory.
  template <class String>
  static String* NewWithRoom(int32_t n) {
    void* block = n < 0 ? nullptr : ::operator new(sizeof(String) + size_t(n) + 1, std::nothrow);
    return block ? PlaceWithRoom<String>(block, n) : nullptr;
  }
  // The same in memory the caller gives (sizeof(String) + n + 1 bytes), whose String
  // frees it in its own operator delete.
  template <class String>
  static String* PlaceWithRoom(void* block, int32_t n) {
    static_assert(sizeof(String) == sizeof(IScriptStringImpl), "the room follows the object");
    String* s = ::new (block) String;
    s->room_ = n;
    s->buffer_ = s->Room();
    s->buffer_[0] = 0;
    return s;
  }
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

  std::atomic<int32_t> count_{0};
  int32_t room_ = -1;  // bytes of text the block holds after the object; -1 without room
};

// The engine's string object: an empty text reads as "" instead of null.
class VY_SHARED IScriptStringImplEx : public IScriptStringImpl {
 public:
  const char* c_str() override { return buffer_ ? buffer_ : ""; }
};

// The text of a string object that may be absent or empty: never null.
inline const char* TextOf(IScriptString* s) {
  if (!s) return "";
  const char* t = s->c_str();
  return t ? t : "";
}

// The counted byte string object behind every text that crosses a library boundary.
#pragma once

#include <atomic>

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

 protected:
  char* buffer_ = nullptr;

 private:
  std::atomic<int32_t> count_{0};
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

// StringBuffer: text pieces joined only when read. The context's output buffer is
// one, so page output is joined once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "common/contracts/script_output.h"
#include "common/copy_bytes.h"
#include "common/page_memory.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/value_conversions.h"

class IStringBuffer final : public IScriptObjectImpl {
 public:
  // The prototype registered as "stringbuffer" is not an instance.
  explicit IStringBuffer(bool instance) : instance_(instance) {}

  const char* GetTypeName() override { return "StringBuffer"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  IScriptString* ToString() override;
  int32_t CanOperate(int32_t code) override { return code == OP_ADD; }
  _vm_data* Operate(_vm_data* out, int32_t code, _vm_data value) override;
  void* QueryContract(int32_t kind) override;

  // The buffer behind an object, or null. Buffers are made only by this library,
  // so the type's one record identifies them: a pointer test, cheaper than a cast
  // or a comparison of type names.
  static IStringBuffer* Of(IScriptObject* object) {
    return object && &typeid(*object) == &typeid(IStringBuffer) ? static_cast<IStringBuffer*>(object) : nullptr;
  }
  bool IsInstance() const { return instance_; }

  // Appends the value's text form, or another buffer's pieces. Strings, the most
  // appended, are taken inline.
  void Append(const _vm_data& value) {
    if (value.type == VT_STRING) return AppendPiece(value.s);
    if (value.type == VT_INT) return AppendNumber(MagnitudeOf(value.i), value.i < 0);
    AppendValue(value);
  }
  // Whether Append of the value runs no code of an object's own (a script's
  // ToString may store into any variable): every value but a non-null object.
  static bool AppendsPlainly(const _vm_data& value) { return value.type != VT_OBJECT || !value.o; }
  void AppendPiece(IScriptString* piece) {
    if (!piece) return;
    const char* text = TextOf(piece);
    const size_t length = std::strlen(text);
    if (length <= kCopiedLength) return AppendText(text, length);
    AppendShared(piece, length);
  }
  // Copies the bytes of a text in: short ones by a few fixed-size moves, inline.
  void AppendText(const char* text, size_t length) {
    if (length > capacity_ - size_) Reserve(length);
    CopyBytes(bytes_.get() + size_, text, length);
    size_ += static_cast<uint32_t>(length);
  }
  void Clear();
  // Fills target with the joined text.
  void JoinInto(IScriptString* target);
  // Hands the text to out in order and empties the buffer, letting each shared piece go
  // once out took it: the text is never joined.
  void HandOver(IScriptOutput& out);

  // Texts up to this length are copied into the buffer: a copy costs less than
  // sharing, releasing and joining a string object of their own. Longer texts stay
  // shared string objects, so their text is copied only when the buffer is joined.
  static constexpr size_t kCopiedLength = 64;

 private:
  struct Members;  // the member table, beside the members
  // A shared string object, joined in before the copied bytes from at on.
  struct Shared {
    sstring text;
    uint32_t at = 0;
  };
  struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
  };

  void RequireInstance() const;
  void AppendValue(const _vm_data& value);
  // The decimal form, written in place.
  template <class Unsigned>
  void AppendNumber(Unsigned magnitude, bool negative);
  // The piece counts against the page's memory as the bytes it becomes when joined.
  void AppendShared(IScriptString* piece, size_t length);
  void ShareRoom(size_t length);
  // Room for length more copied bytes; throws "内存溢出" past 4 GB or when memory runs out.
  void Reserve(size_t length);
  void AppendBuffer(const IStringBuffer& other);
  void AppendFrom(const std::vector<Shared>& shared, const char* bytes, uint32_t size);
  size_t JoinedLength() const;

  bool instance_;
  std::vector<Shared> shared_;  // in order of at
  std::unique_ptr<char, FreeBytes> bytes_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  // The length of the shared pieces.
  size_t sharedBytes_ = 0;
};

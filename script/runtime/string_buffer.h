// StringBuffer: text pieces joined only when read. The context's output buffer is
// one, so page output is joined once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/script_object_impl.h"
#include "common/sstring.h"

class IStringBuffer : public IScriptObjectImpl {
 public:
  // The prototype registered as "stringbuffer" is not an instance.
  explicit IStringBuffer(bool instance) : instance_(instance) {}

  const char* GetTypeName() override { return "StringBuffer"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  IScriptString* ToString() override;
  int32_t CanOperate(int32_t code) override { return code == OP_ADD; }
  _vm_data* Operate(_vm_data* out, int32_t code, _vm_data value) override;

  bool IsInstance() const { return instance_; }
  // Appends the value's text form, or another buffer's pieces.
  void Append(const _vm_data& value);
  void AppendPiece(IScriptString* piece);
  void Clear();
  // Fills target with the joined text.
  void JoinInto(IScriptString* target);

  // Texts up to this length are copied into the buffer: a copy costs less than
  // sharing, releasing and joining a string object of their own. Longer texts stay
  // shared string objects, so their text is copied only when the buffer is joined.
  static constexpr size_t kCopiedLength = 64;

 private:
  struct Members;  // the member table, beside the members
  // A shared string object, or a stretch of the copied texts.
  struct Piece {
    sstring shared;
    uint32_t start = 0;
    uint32_t length = 0;
  };

  void RequireInstance() const;
  void AppendText(const char* text, size_t length);
  void AppendBuffer(const IStringBuffer& other);
  void AppendPieces(const std::vector<Piece>& pieces, const std::string& copied);
  size_t JoinedLength() const;

  bool instance_;
  std::vector<Piece> pieces_;
  std::string copied_;
};

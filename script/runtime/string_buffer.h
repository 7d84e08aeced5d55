// StringBuffer: text pieces shared by reference and joined only when read.
// The context's output buffer is one, so page output is copied once.
#pragma once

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
  int32_t CanOperate(int32_t code) override { return code == 1; }
  _vm_data* Operate(_vm_data* out, int32_t code, _vm_data value) override;

  bool IsInstance() const { return instance_; }
  // Appends the value's text form, or another buffer's pieces, without copying text.
  void Append(const _vm_data& value);
  void AppendPiece(IScriptString* piece);
  void Clear() { pieces_.clear(); }
  // Fills target with the joined text.
  void JoinInto(IScriptString* target);

 private:
  void RequireInstance() const;
  size_t JoinedLength() const;

  bool instance_;
  std::vector<sstring> pieces_;
};

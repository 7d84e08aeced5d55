// StringBuffer: text pieces shared by reference and joined only when read.
#include "script/runtime/string_buffer.h"

#include <cstdint>
#include <cstring>

#include "common/script_exception.h"
#include "common/vm_data.h"

void IStringBuffer::RequireInstance() const {
  if (!instance_) ThrowError("predefine object not instanced");
}

_vm_data* IStringBuffer::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (name && std::strcmp(name, "Create") == 0) {
    *out = VmObject(new IStringBuffer(true));
    return out;
  }
  RequireInstance();
  if (name && std::strcmp(name, "Add") == 0) {
    for (int32_t i = 0; i < argc; ++i) Append(argv[i]);
    *out = VmObject(this);
    return out;
  }
  return CallObjectDefaults(this, out, name, argc, argv);
}

_vm_data* IStringBuffer::Operate(_vm_data* out, int32_t code, _vm_data value) {
  // The prototype is shared by every run on every thread; appending to it
  // would be an unguarded write nobody reads.
  RequireInstance();
  if (code == 1) Append(value);
  *out = VmObject(this);
  return out;
}

void IStringBuffer::AppendPiece(IScriptString* piece) {
  if (!piece) return;
  sstring held;
  held.AssignPointer(piece);
  pieces_.push_back(std::move(held));
}

void IStringBuffer::Append(const _vm_data& value) {
  if (value.type == VT_OBJECT && value.o && std::strcmp(value.o->GetTypeName(), "StringBuffer") == 0) {
    if (auto* other = dynamic_cast<IStringBuffer*>(value.o)) {
      // Only the pieces present now, so a buffer appended to itself doubles once.
      size_t n = other->pieces_.size();
      pieces_.reserve(pieces_.size() + n);
      for (size_t i = 0; i < n; ++i) pieces_.push_back(other->pieces_[i]);
      return;
    }
  }
  sstring text = VmDataImpl::ToString(value);
  AppendPiece(text.get());
}

size_t IStringBuffer::JoinedLength() const {
  size_t total = 0;
  for (const sstring& piece : pieces_) total += std::strlen(piece.c_str());
  return total;
}

IScriptString* IStringBuffer::ToString() {
  RequireInstance();
  sstring text;
  text.AssignPointer(new IScriptStringImplEx);
  JoinInto(text.get());
  return text.Detach();
}

void IStringBuffer::JoinInto(IScriptString* target) {
  RequireInstance();
  size_t total = JoinedLength();
  if (total >= static_cast<size_t>(INT32_MAX) - 1) ThrowError("内存溢出");
  char* data = target->Alloc(static_cast<int32_t>(total) + 1);
  if (!data) ThrowError("内存溢出");
  char* at = data;
  for (const sstring& piece : pieces_) {
    size_t n = std::strlen(piece.c_str());
    std::memcpy(at, piece.c_str(), n);
    at += n;
  }
  *at = 0;
}

// StringBuffer: text pieces shared by reference and joined only when read.
#include "script/runtime/string_buffer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/vm_data.h"

struct IStringBuffer::Members {
  static constexpr const char* kNotInstanced = "predefine object not instanced";
  // Names the table lacks go to the defaults every object has (ToString...).
  static constexpr auto kMethods = MakeMembers<MembersOf<IStringBuffer>::Method>(
      {
          {"Create", MemberUse::kAnyObject,
           [](IStringBuffer&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmObject(new IStringBuffer(true));
             return out;
           }},
          {"Add", MemberUse::kCreatedOnly,
           [](IStringBuffer& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             for (int32_t i = 0; i < argc; ++i) self.Append(argv[i]);
             *out = VmObject(&self);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, kNotInstanced);
};

void IStringBuffer::RequireInstance() const {
  if (!instance_) ThrowError(Members::kNotInstanced);
}

_vm_data* IStringBuffer::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name, instance_)) return (*method)(*this, out, argc, argv);
  return CallObjectDefaults(this, out, name, argc, argv);
}

_vm_data* IStringBuffer::Operate(_vm_data* out, int32_t code, _vm_data value) {
  // The prototype is shared by every run on every thread; appending to it
  // would be an unguarded write nobody reads.
  RequireInstance();
  if (code == OP_ADD) Append(value);
  *out = VmObject(this);
  return out;
}

void IStringBuffer::Clear() {
  pieces_.clear();
  copied_.clear();
}

void IStringBuffer::AppendText(const char* text, size_t length) {
  if (length == 0) return;
  if (copied_.size() + length > UINT32_MAX) ThrowError("内存溢出");
  const auto start = static_cast<uint32_t>(copied_.size());
  copied_.append(text, length);
  // A copy straight after the last one lengthens it.
  if (!pieces_.empty() && !pieces_.back().shared.get() && pieces_.back().start + pieces_.back().length == start) {
    pieces_.back().length += static_cast<uint32_t>(length);
    return;
  }
  pieces_.push_back(Piece{sstring(), start, static_cast<uint32_t>(length)});
}

void IStringBuffer::AppendPiece(IScriptString* piece) {
  if (!piece) return;
  const char* text = TextOf(piece);
  const size_t length = std::strlen(text);
  if (length <= kCopiedLength) return AppendText(text, length);
  Piece shared;
  shared.shared.AssignPointer(piece);
  pieces_.push_back(std::move(shared));
}

void IStringBuffer::AppendBuffer(const IStringBuffer& other) {
  // Appended to itself, the buffer doubles once: it appends what it holds now.
  if (&other == this) {
    const std::vector<Piece> pieces = pieces_;
    const std::string copied = copied_;
    return AppendPieces(pieces, copied);
  }
  AppendPieces(other.pieces_, other.copied_);
}

void IStringBuffer::AppendPieces(const std::vector<Piece>& pieces, const std::string& copied) {
  for (const Piece& piece : pieces) {
    if (piece.shared.get()) {
      pieces_.push_back(Piece{piece.shared, 0, 0});
    } else {
      AppendText(copied.data() + piece.start, piece.length);
    }
  }
}

void IStringBuffer::Append(const _vm_data& value) {
  if (value.type == VT_OBJECT && value.o && std::strcmp(value.o->GetTypeName(), "StringBuffer") == 0) {
    if (auto* other = dynamic_cast<IStringBuffer*>(value.o)) return AppendBuffer(*other);
  }
  // Numbers are written here in the same decimal form as their text form, without
  // a string object of their own.
  char digits[24];
  std::to_chars_result written{digits, std::errc()};
  switch (value.type) {
    case VT_CHAR: written = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(value.c)); break;
    case VT_INT: written = std::to_chars(digits, digits + sizeof digits, value.i); break;
    case VT_LONG: written = std::to_chars(digits, digits + sizeof digits, value.l); break;
    // A string is its own text form: no holder of its own is needed to read it.
    case VT_STRING: return AppendPiece(value.s);
    default: {
      sstring text = ValueText(value);
      AppendPiece(text.get());
      return;
    }
  }
  AppendText(digits, static_cast<size_t>(written.ptr - digits));
}

size_t IStringBuffer::JoinedLength() const {
  size_t total = 0;
  for (const Piece& piece : pieces_) total += piece.shared.get() ? std::strlen(piece.shared.c_str()) : piece.length;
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
  for (const Piece& piece : pieces_) {
    const char* text = piece.shared.get() ? piece.shared.c_str() : copied_.data() + piece.start;
    const size_t n = piece.shared.get() ? std::strlen(text) : piece.length;
    std::memcpy(at, text, n);
    at += n;
  }
  *at = 0;
}

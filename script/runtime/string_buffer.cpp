// StringBuffer: short texts copied, long ones shared by reference, joined only when read.
#include "script/runtime/string_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "common/vm_data.h"

struct IStringBuffer::Members {
  static constexpr const char* kNotInstanced = "predefine object not instanced";
  // Names the table lacks go to the defaults every object has (ToString...).
  static constexpr auto kMethods = MakeMembers<MembersOf<IStringBuffer>::Method>(
      {
          // Neither runs script code unless an argument is an object (its text form).
          {"Create", MemberUse::kAnyObject,
           [](IStringBuffer&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmObject(new IStringBuffer(true));
             return out;
           },
           true},
          {"Add", MemberUse::kCreatedOnly,
           [](IStringBuffer& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             for (int32_t i = 0; i < argc; ++i) self.Append(argv[i]);
             *out = VmObject(&self);
             return out;
           },
           true},
      },
      MemberUse::kCreatedOnly, kNotInstanced);
};

void* IStringBuffer::QueryContract(int32_t kind) {
  if (kind == CK_METHODS) {
    static const auto methods =
        MethodsOf<IStringBuffer, Members::kMethods, nullptr, [](const IStringBuffer& b) { return b.IsInstance(); }>();
    return MethodsAnswer(methods);
  }
  return IScriptObjectImpl::QueryContract(kind);
}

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
  sharedBytes_ = 0;
  shared_.clear();
  size_ = 0;
}

void IStringBuffer::Reserve(size_t length) {
  const size_t need = size_t{size_} + length;
  if (need > UINT32_MAX) ThrowError("内存溢出");
  size_t capacity = std::max<size_t>(need, std::max<size_t>(size_t{capacity_} * 2, 256));
  capacity = std::min<size_t>(capacity, UINT32_MAX);
  page_memory::CheckRoom(capacity - capacity_);
  auto* grown = static_cast<char*>(std::realloc(bytes_.get(), capacity));
  if (!grown) ThrowError("内存溢出");
  (void)bytes_.release();
  bytes_.reset(grown);
  capacity_ = static_cast<uint32_t>(capacity);
}

void IStringBuffer::ShareRoom(size_t length) {
  // A shared piece takes no room until the text is joined, and then all of it at once:
  // the joined text has to fit in what the page has left.
  sharedBytes_ += length;
  page_memory::CheckRoom(sharedBytes_ + size_);
}

void IStringBuffer::AppendShared(IScriptString* piece, size_t length) {
  if (size_ > UINT32_MAX - 1) ThrowError("内存溢出");
  ShareRoom(length);
  Shared shared;
  shared.text.AssignPointer(piece);
  shared.at = size_;
  shared_.push_back(std::move(shared));
}

void IStringBuffer::AppendBuffer(const IStringBuffer& other) {
  // Appended to itself, the buffer doubles once: it appends what it holds now.
  if (&other == this) {
    const std::vector<Shared> shared = shared_;
    const std::string bytes(bytes_.get() ? bytes_.get() : "", size_);
    return AppendFrom(shared, bytes.data(), size_);
  }
  AppendFrom(other.shared_, other.bytes_.get(), other.size_);
}

void IStringBuffer::AppendFrom(const std::vector<Shared>& shared, const char* bytes, uint32_t size) {
  uint32_t from = 0;
  for (const Shared& piece : shared) {
    AppendText(bytes + from, piece.at - from);
    from = piece.at;
    ShareRoom(std::strlen(piece.text.c_str()));
    shared_.push_back(Shared{piece.text, size_});
  }
  AppendText(bytes + from, size - from);
}

template <class Unsigned>
void IStringBuffer::AppendNumber(Unsigned magnitude, bool negative) {
  const size_t length = static_cast<size_t>(DecimalLength(magnitude)) + (negative ? 1 : 0);
  if (length > capacity_ - size_) Reserve(length);
  WriteDecimal(bytes_.get() + size_ + length, magnitude, negative);
  size_ += static_cast<uint32_t>(length);
}

template void IStringBuffer::AppendNumber(uint32_t, bool);

void IStringBuffer::AppendValue(const _vm_data& value) {
  // Numbers are written in the same decimal form as their text form, without a
  // string object of their own.
  switch (value.type) {
    case VT_CHAR: return AppendNumber(MagnitudeOf(value.c), value.c < 0);
    case VT_INT: return AppendNumber(MagnitudeOf(value.i), value.i < 0);
    case VT_LONG: return AppendNumber(MagnitudeOf(value.l), value.l < 0);
    // A string is its own text form: no holder of its own is needed to read it.
    case VT_STRING: return AppendPiece(value.s);
    case VT_OBJECT:
      if (auto* other = Of(value.o)) return AppendBuffer(*other);
      break;
    default: break;
  }
  sstring text = ValueText(value);
  AppendPiece(text.get());
}

size_t IStringBuffer::JoinedLength() const {
  size_t total = size_;
  for (const Shared& piece : shared_) total += std::strlen(piece.text.c_str());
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
  uint32_t from = 0;
  const auto copy = [&at](const char* text, size_t n) {
    if (n) std::memcpy(at, text, n);
    at += n;
  };
  for (const Shared& piece : shared_) {
    copy(bytes_.get() + from, piece.at - from);
    from = piece.at;
    const char* text = piece.text.c_str();
    copy(text, std::strlen(text));
  }
  copy(bytes_.get() + from, size_ - from);
  *at = 0;
}

void IStringBuffer::HandOver(IScriptOutput& out) {
  RequireInstance();
  out.Begin(JoinedLength());
  uint32_t from = 0;
  for (Shared& piece : shared_) {
    if (piece.at > from) out.Write(bytes_.get() + from, piece.at - from);
    from = piece.at;
    const std::string_view text = piece.text.View();
    if (!text.empty()) out.Write(text.data(), text.size());
    piece.text.Reset();
  }
  if (size_ > from) out.Write(bytes_.get() + from, size_ - from);
  out.End();
  Clear();
  bytes_.reset();
  capacity_ = 0;
}

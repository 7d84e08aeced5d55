// String's methods: each reads its arguments and returns a value.
#include "libs/base/string_object.h"

#include <algorithm>
#include <optional>

#include "common/member_table.h"
#include "common/page_memory.h"
#include "common/script_exception.h"
#include "common/string_blocks.h"
#include "common/text_pieces.h"
#include "libs/base/array_object.h"
#include "libs/base/string_functions.h"
#include "common/value_rules.h"
#include "common/value_text_view.h"

namespace {

void RequireArgs(int32_t argc, int32_t needed) {
  if (argc < needed) ThrowError("missing arg");
}

_vm_data* ReturnInt(_vm_data* out, int32_t value) {
  *out = VmInt(value);
  return out;
}

_vm_data* ReturnPieces(_vm_data* out, const sstring& text, const sstring& separator) {
  // Made as the root makes arrays: readable, but scripts cannot add to it.
  IArrayImpl* array = new IArrayImpl(false);
  sobject<IArrayImpl> hold(array);
  if (separator.empty()) {
    // Strings never change once shared, so the array holds the text itself.
    array->Add(VmString(text.empty() ? nullptr : text.get()));
  } else {
    StringBlocks pieces;
    ForEachPiece(text.View(), separator.View(), [array, &pieces](std::string_view bytes) {
      // Many small pieces of a long text can pass the page's bound long before the end.
      page_memory::StopIfPassed();
      IScriptString* piece = pieces.Make(bytes);
      try {
        array->Add(VmString(piece));
      } catch (...) {
        // Freed by its first and last reference.
        if (piece) piece->AddRef(), piece->Release();
        throw;
      }
    });
  }
  *out = VmObject(AtCountZero(hold.Leak()));
  return out;
}

// An argument's text read in place: a string's own text (the caller holds the argument
// for the call), a number's written in room, an object's text form held here.
class ArgText {
 public:
  explicit ArgText(const _vm_data& v) {
    if (v.type == VT_STRING) [[likely]] {
      view_ = StringView(v.s);
    } else {
      view_ = ValueTextView(v, room_, holder_.emplace());
    }
  }
  std::string_view View() const { return view_; }

 private:
  NumberRoom room_;
  std::optional<sstring> holder_;  // made only for an object's text
  std::string_view view_;
};

// A text that is all of the argument's is the argument's own string, handed on as it is
// (the caller holds it for the call); any other piece is copied.
_vm_data* ReturnPiece(_vm_data* out, const _vm_data& arg, std::string_view whole, std::string_view piece) {
  if (arg.type == VT_STRING && !piece.empty() && piece.size() == whole.size()) {
    *out = VmString(arg.s);
    return out;
  }
  return ReturnBytes(out, piece);
}

// No argument is an object, so reading their texts runs no script code, in any order.
bool NoObjects(int32_t argc, const _vm_data* argv) {
  return std::none_of(argv, argv + argc, [](const _vm_data& v) { return v.type == VT_OBJECT; });
}

// A count or place argument: most are ints, read without a call.
int32_t IntArg(const _vm_data& v) { return v.type == VT_INT ? v.i : ValueToInt(v); }

using Method = MembersOf<IStringImpl>::Method;

// The methods that take one text and give a piece of it.
template <std::string_view (*Piece)(std::string_view)>
_vm_data* PieceOfText(IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
  RequireArgs(argc, 1);
  const ArgText s(argv[0]);
  return ReturnPiece(out, argv[0], s.View(), Piece(s.View()));
}

// The methods that take one text and give it changed, or unchanged.
template <std::optional<sstring> (*Change)(std::string_view)>
_vm_data* ChangedText(IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
  RequireArgs(argc, 1);
  const ArgText s(argv[0]);
  std::optional<sstring> changed = Change(s.View());
  if (!changed) return ReturnPiece(out, argv[0], s.View(), s.View());
  return ReturnString(out, std::move(*changed));
}

namespace tf = text_functions;

constexpr auto kMethods = MakeMembers<Method>({
    {"Length", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       if (argc != 1) ThrowError("wrong param count");
       return ReturnInt(out, static_cast<int32_t>(ArgText(argv[0]).View().size()));
     }},
    {"Split", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 1);
       sstring separator = argc > 1 ? ValueText(argv[1]) : sstring();
       return ReturnPieces(out, ValueText(argv[0]), separator);
     }},
    {"Find", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 2);
       int start = argc > 2 ? IntArg(argv[2]) : 0;
       if (NoObjects(2, argv)) {
         const ArgText s(argv[0]);
         const ArgText pattern(argv[1]);
         return ReturnInt(out, tf::Find(s.View(), pattern.View(), start));
       }
       return ReturnInt(out, tf::Find(ValueText(argv[0]), ValueText(argv[1]), start));
     }},
    {"Replace", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 2);
       if (NoObjects(std::min(argc, 3), argv)) {
         const ArgText s(argv[0]);
         const ArgText from(argv[1]);
         const ArgText to(argc > 2 ? argv[2] : MakeVm(VT_NONE));
         std::optional<sstring> replaced = tf::Replace(s.View(), from.View(), to.View());
         if (!replaced) return ReturnPiece(out, argv[0], s.View(), s.View());
         return ReturnString(out, std::move(*replaced));
       }
       sstring to = argc > 2 ? ValueText(argv[2]) : sstring();
       return ReturnText(out, tf::Replace(ValueText(argv[0]), ValueText(argv[1]), to).c_str());
     }},
    {"Left", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 2);
       const ArgText s(argv[0]);
       return ReturnBytes(out, tf::Left(s.View(), IntArg(argv[1])));
     }},
    {"Right", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 2);
       const ArgText s(argv[0]);
       return ReturnBytes(out, tf::Right(s.View(), IntArg(argv[1])));
     }},
    {"Mid", MemberUse::kAnyObject,
     [](IStringImpl&, _vm_data* out, int32_t argc, _vm_data* argv) {
       RequireArgs(argc, 3);
       const ArgText s(argv[0]);
       return ReturnBytes(out, tf::Mid(s.View(), IntArg(argv[1]), IntArg(argv[2])));
     }},
    {"ToLower", MemberUse::kAnyObject, &ChangedText<tf::ToLower>},
    {"ToUpper", MemberUse::kAnyObject, &ChangedText<tf::ToUpper>},
    {"TrimLeft", MemberUse::kAnyObject, &PieceOfText<tf::TrimLeft>},
    {"TrimRight", MemberUse::kAnyObject, &PieceOfText<tf::TrimRight>},
    {"Trim", MemberUse::kAnyObject, &PieceOfText<tf::Trim>},
});

}  // namespace

_vm_data* IStringImpl::GetProp(_vm_data*, const char* name) {
  ThrowUnknownProperty(GetTypeName(), name);
}

IScriptString* IStringImpl::ToString() { return NewTextObject(text_.c_str()); }

void* IStringImpl::QueryContract(int32_t kind) {
  if (kind == CK_METHODS) {
    // Its methods read their arguments' texts and call nothing else.
    static const auto methods = MethodsOf<IStringImpl, kMethods>(true);
    return MethodsAnswer(methods);
  }
  return ScriptObjectBase<IString>::QueryContract(kind);
}

_vm_data* IStringImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}

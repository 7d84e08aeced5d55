// Array members, collection and enumeration operations.
#include "libs/base/array_object.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/member_table.h"
#include "common/run_stop.h"
#include "common/script_exception.h"
#include "libs/base/recursion_guard.h"
#include "libs/base/release_queue.h"
#include "common/value_rules.h"

struct IArrayImpl::Members {
  using M = MembersOf<IArrayImpl>;
  // The class object reads its count (0) but fails on every method but Create.
  static constexpr auto kGetters = MakeMembers<M::Getter>({
      {"Count", MemberUse::kAnyObject,
       [](IArrayImpl& self, _vm_data* out) {
         *out = VmInt(self.GetCount());
         return out;
       }},
  });
  static constexpr auto kMethods = MakeMembers<M::Method>(
      {
          // Neither runs script code: adding releases nothing.
          {"Create", MemberUse::kAnyObject,
           [](IArrayImpl&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmObject(new IArrayImpl(true));
             return out;
           },
           true},
          {"Add", MemberUse::kCreatedOnly,
           [](IArrayImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             for (int32_t i = 0; i < argc; ++i) {
               run_stop::Turn();
               self.Add(argv[i]);
             }
             *out = VmObject(&self);
             return out;
           },
           true},
          {"Clear", MemberUse::kCreatedOnly,
           [](IArrayImpl& self, _vm_data* out, int32_t, _vm_data*) {
             self.Clear();
             *out = VmInt(1);
             return out;
           }},
          {"Remove", MemberUse::kCreatedOnly,
           [](IArrayImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             // Each argument walks the elements: many of both take long.
             for (int32_t i = 0; i < argc; ++i) {
               run_stop::Turn();
               self.RemoveFirstEqual(argv[i]);
             }
             *out = VmInt(1);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, "array must be created");
};

_vm_data* IArrayImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = Members::kGetters.Reach(name)) return (*get)(*this, out);
  ThrowUnknownProperty(GetTypeName(), name);
}

void* IArrayImpl::QueryContract(int32_t kind) {
  if (kind == CK_METHODS) {
    static const auto methods =
        MethodsOf<IArrayImpl, Members::kMethods, &Members::kGetters,
                              [](const IArrayImpl& array) { return array.created_; }>();
    return MethodsAnswer(methods);
  }
  return ScriptEnumableBase<IArray>::QueryContract(kind);
}

_vm_data* IArrayImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name, created_)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}

namespace {

// An array whose elements are being written, from a copy of them: an element's text
// form may run a script that changes the array or frees what it held.
struct OpenArray {
  VmDataImpl array;  // an inner array held, so no other takes its address while it is open
  std::vector<VmDataImpl> elements;
  size_t next = 0;
  std::unique_ptr<RecursionGuard> guard;
};

}  // namespace

IScriptString* IArrayImpl::ToString() {
  // An array inside itself shows there as a plain object does, by its address.
  auto guard = std::make_unique<RecursionGuard>(FormWalk::kText, this);
  if (!guard->Entered()) return ScriptEnumableBase<IArray>::ToString();
  // Arrays inside arrays are walked with a stack of our own, not by recursion, so
  // that any depth of nesting a page builds can be written.
  std::vector<OpenArray> open;
  // This array is kept alive by the caller; a reference taken here could be its last.
  open.push_back({VmDataImpl(), elements_, 0, std::move(guard)});
  std::string text;
  while (!open.empty()) {
    OpenArray& top = open.back();
    if (top.next == top.elements.size()) {
      open.pop_back();
      continue;
    }
    run_stop::Turn();
    const VmDataImpl element = top.elements[top.next++];
    auto* inner = element.type == VT_OBJECT ? OwnObjectOf<IArrayImpl>(element.o) : nullptr;
    if (!inner) {
      page_memory::AppendWithRoom(text, ValueText(element).View());
      continue;
    }
    auto innerGuard = std::make_unique<RecursionGuard>(FormWalk::kText, inner);
    if (!innerGuard->Entered()) {
      sstring address;
      address.AssignPointer(inner->ScriptEnumableBase<IArray>::ToString());
      page_memory::AppendWithRoom(text, address.View());
      continue;
    }
    open.push_back({element, inner->elements_, 0, std::move(innerGuard)});
  }
  return NewTextObject(text.c_str());
}

_vm_data* IArrayImpl::Operate(_vm_data* out, int32_t op, _vm_data other) {
  if (op != OP_ADD) {
    *out = VmInt(0);
    return out;
  }
  Add(other);
  *out = VmObject(this);
  return out;
}

size_t IArrayImpl::CheckedIndex(const _vm_data& key, const char* message) {
  const int32_t i = key.type == VT_INT ? key.i : ValueToInt(key);
  if (i < 0 || i >= GetCount()) ThrowError(message);
  return static_cast<size_t>(i);
}

_vm_data* IArrayImpl::GetArrayProp(_vm_data* out, _vm_data key) {
  *out = elements_[CheckedIndex(key, "out of bound(array)")];
  return out;
}

void IArrayImpl::SetArrayProp(_vm_data key, _vm_data value) {
  // The slot holds the new value before the old one goes (VmDataImpl::Assign).
  elements_[CheckedIndex(key, "out of bound(array)")] = value;
}

IArrayImpl::~IArrayImpl() {
  SetRow(nullptr, 0);
  ReleaseValues(elements_);
}

void IArrayImpl::Clear() {
  // Released after the array is empty, so a destructor that looks back sees it consistent.
  std::vector<VmDataImpl> old;
  old.swap(elements_);
  KeepRow();
  ReleaseValues(old);
}

void IArrayImpl::Grow() {
  // Lists are mostly short and filled one by one: room for a few at once, not one by one.
  const size_t room = std::max(kFirstRoom, elements_.capacity() * 2);
  page_memory::CheckRoom((room - elements_.capacity()) * sizeof(VmDataImpl));
  elements_.reserve(room);
}

void IArrayImpl::Remove(_vm_data key) {
  int32_t i = ValueToInt(key);
  if (i < 0 || i >= GetCount()) return;
  VmDataImpl removed = std::move(elements_[static_cast<size_t>(i)]);
  elements_.erase(elements_.begin() + i);
  KeepRow();
}

bool IArrayImpl::SameValue(const _vm_data& element, const _vm_data& wanted) {
  if (element.type != wanted.type) return false;
  switch (element.type) {
    case VT_CHAR:
    case VT_BOOL: return (element.raw & 0xFF) == (wanted.raw & 0xFF);
    case VT_INT: return element.i == wanted.i;
    case VT_LONG: return element.l == wanted.l;
    case VT_DOUBLE: return element.d == wanted.d;
    case VT_OBJECT: return element.o == wanted.o;
    case VT_STRING: return std::strcmp(TextOf(element.s), TextOf(wanted.s)) == 0;
    default: return false;
  }
}

void IArrayImpl::RemoveFirstEqual(const _vm_data& wanted) {
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (!SameValue(elements_[i], wanted)) continue;
    VmDataImpl removed = std::move(elements_[i]);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(i));
    KeepRow();
    return;
  }
}

_vm_data* IArrayImpl::Iterator(_vm_data* out) {
  *out = VmInt(0);
  return out;
}

_vm_data* IArrayImpl::NextIterator(_vm_data* out, _vm_data iterator) {
  *out = VmInt(static_cast<int32_t>(static_cast<uint32_t>(ValueToInt(iterator)) + 1u));
  return out;
}

_vm_data* IArrayImpl::Each(_vm_data* out, _vm_data iterator) {
  *out = elements_[CheckedIndex(iterator, "out of array bound")];
  return out;
}

bool IArrayImpl::IsEnd(_vm_data iterator) { return ValueToInt(iterator) >= GetCount(); }

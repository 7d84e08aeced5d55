// What Date, Time and DateTime share: parts taken from the clock at birth, the
// created flag, "Create" and "FromString", the text form and the comparisons.
#pragma once

#include <cstdint>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/script_object_impl.h"
#include "libs/base/calendar_parts.h"
#include "common/value_rules.h"

// Derived supplies: kTypeName, kNotInstanced, kFirstClockPart (where its parts
// start among year..second), Parse (text, parts), Format (parts) and
// ReadParts (interface, parts) for another object of its type.
template <class Derived, class Interface, int N>
class CalendarObject : public ScriptObjectBase<Interface> {
 public:
  explicit CalendarObject(bool created) : created_(created) {
    int32_t now[6];
    calendar::CurrentParts(now);
    for (int i = 0; i < N; ++i) parts_[i] = now[Derived::kFirstClockPart + i];
  }

  const char* GetTypeName() override { return Derived::kTypeName; }

  // A new created object whose first count parts are given, the rest from the clock.
  static Derived* NewCreated(const int32_t* parts, int count) {
    Derived* made = new Derived(true);
    for (int i = 0; i < count && i < N; ++i) made->parts_[i] = parts[i];
    return made;
  }

  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override {
    if (auto* method = Methods().Reach(name, created_)) return (*method)(static_cast<Derived&>(*this), out, argc, argv);
    ThrowUnknownMethod(GetTypeName(), name);
  }

  IScriptString* ToString() override { return NewTextObject(Derived::Format(parts_).c_str()); }

  int32_t CanOperate(int32_t op) override { return op >= OP_LT && op <= OP_NE; }

  _vm_data* Operate(_vm_data* out, int32_t op, _vm_data other) override {
    int32_t right[N];
    if (Interface* same = other.type == VT_OBJECT ? ContractOf<Interface>(other.o) : nullptr) {
      Derived::ReadParts(same, right);
    } else if (other.type == VT_STRING) {
      Derived::Parse(ValueText(other), right);
    } else {
      ThrowError("wrong datatype");
    }
    *out = VmInt(calendar::ComparisonResult(op, calendar::CompareParts(parts_, right, N)));
    return out;
  }

  // What "Create" was given, the parts not given 0; a class that refuses some throws.
  static void CheckGiven(const _vm_data*, const int32_t*) {}

  bool IsCreated() const { return created_; }
  const int32_t* Parts() const { return parts_; }

 protected:
  void RequireCreated() const {
    if (!created_) ThrowError(Derived::kNotInstanced);
  }

  int32_t parts_[N];

 private:
  using Method = typename MembersOf<Derived>::Method;
  // A function, so that the table is made once Derived is complete.
  static const auto& Methods() {
    static constexpr auto kMethods = MakeMembers<Method>(
        {
            {"Create", MemberUse::kAnyObject,
             [](Derived&, _vm_data* out, int32_t argc, _vm_data* argv) {
               int32_t given[N] = {};
               int count = argc < N ? argc : N;
               for (int i = 0; i < count; ++i) given[i] = ValueToInt(argv[i]);
               if (count > 0) Derived::CheckGiven(argv, given);
               *out = VmObject(NewCreated(given, count));
               return out;
             }},
            {"FromString", MemberUse::kCreatedOnly,
             [](Derived& self, _vm_data* out, int32_t argc, _vm_data* argv) {
               // Parsed aside, so that a refused text leaves the object as it was.
               int32_t parsed[N];
               Derived::Parse(ValueText(RequireArg(argc, argv)), parsed);
               for (int i = 0; i < N; ++i) self.parts_[i] = parsed[i];
               *out = VmObject(&self);
               return out;
             }},
        },
        MemberUse::kCreatedOnly, Derived::kNotInstanced);
    return kMethods;
  }

  bool created_;
};

// Script members of a library class found by name in a table sorted while
// compiling, with the rule on which members a class object may reach.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/script_exception.h"
#include "common/script_object.h"

// A class object is the one a library registers; Create makes the instances.
enum class MemberUse : uint8_t {
  kAnyObject,    // the class object answers it too
  kCreatedOnly,  // only an object made by Create; the class object fails
};

template <class Handler>
struct Member {
  std::string_view name;
  MemberUse use;
  Handler handler;
};

template <class Handler, size_t N>
class MemberTable {
 public:
  // unknownUse is the rule for names the table lacks: a class whose every member
  // needs an instance fails there with notCreated before "not implement".
  consteval MemberTable(const Member<Handler> (&members)[N], MemberUse unknownUse = MemberUse::kAnyObject,
                        const char* notCreated = nullptr)
      : unknownUse_(unknownUse), notCreated_(notCreated) {
    for (size_t i = 0; i < N; ++i) members_[i] = members[i];
    std::sort(members_.begin(), members_.end(),
              [](const Member<Handler>& a, const Member<Handler>& b) { return a.name < b.name; });
    for (size_t i = 1; i < N; ++i) {
      if (members_[i - 1].name == members_[i].name) throw "a member is listed twice";
    }
    for (const Member<Handler>& m : members_) {
      if (m.use == MemberUse::kCreatedOnly && !notCreated) throw "a created-only member needs a message";
    }
  }

  // The member named name, or null.
  const Member<Handler>* Find(const char* name) const {
    if (!name) return nullptr;
    const std::string_view key(name);
    auto at = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member<Handler>& m, std::string_view k) { return m.name < k; });
    return at != members_.end() && at->name == key ? &*at : nullptr;
  }

  // The handler of the member named name, or null for an unknown name; fails with
  // the table's message when the member (or the unknown-name rule) needs an
  // instance and the object is not created.
  const Handler* Reach(const char* name, bool created = true) const {
    const Member<Handler>* member = Find(name);
    const MemberUse use = member ? member->use : unknownUse_;
    if (!created && use == MemberUse::kCreatedOnly) ThrowError(notCreated_);
    return member ? &member->handler : nullptr;
  }

 private:
  std::array<Member<Handler>, N> members_{};
  MemberUse unknownUse_;
  const char* notCreated_;
};

// A table whose size is counted from its members: MakeMembers<Handler>({...}).
template <class Handler, size_t N>
consteval MemberTable<Handler, N> MakeMembers(const Member<Handler> (&members)[N],
                                              MemberUse unknownUse = MemberUse::kAnyObject,
                                              const char* notCreated = nullptr) {
  return MemberTable<Handler, N>(members, unknownUse, notCreated);
}

// The handler forms of a class's methods and properties.
template <class Object>
struct MembersOf {
  using Method = _vm_data* (*)(Object& self, _vm_data* out, int32_t argc, _vm_data* argv);
  using Getter = _vm_data* (*)(Object& self, _vm_data* out);
  using Setter = void (*)(Object& self, const _vm_data& value);
};

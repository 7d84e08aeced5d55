// Script members of a library class found by name in a table sorted while
// compiling, with the rule on which members a class object may reach.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/contracts/script_methods.h"
#include "common/script_exception.h"
#include "common/script_object.h"

// A class object is the one a library registers; Create makes the instances.
enum class MemberUse : uint8_t {
  kAnyObject,    // the class object answers it too
  kCreatedOnly,  // only an object made by Create; the class object fails
};

// Byte order of two names, inline: lookups run on every call of a member, and
// most names differ in their first byte.
constexpr int CompareMemberName(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

template <class Handler>
struct Member {
  const char* name;
  MemberUse use;
  Handler handler;
  // A method that runs no script code while no argument is an object (ScriptMethod::lends).
  bool lends = false;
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
              [](const Member<Handler>& a, const Member<Handler>& b) { return CompareMemberName(a.name, b.name) < 0; });
    for (size_t i = 1; i < N; ++i) {
      if (CompareMemberName(members_[i - 1].name, members_[i].name) == 0) throw "a member is listed twice";
    }
    for (const Member<Handler>& m : members_) {
      if (m.use == MemberUse::kCreatedOnly && !notCreated) throw "a created-only member needs a message";
    }
  }

  // The member named name, or null.
  const Member<Handler>* Find(const char* name) const {
    if (!name) return nullptr;
    size_t low = 0;
    size_t high = N;
    while (low < high) {
      const size_t middle = (low + high) / 2;
      const int order = CompareMemberName(members_[middle].name, name);
      if (order == 0) return &members_[middle];
      if (order < 0) low = middle + 1;
      else high = middle;
    }
    return nullptr;
  }

  // The handler of the member named name, or null for an unknown name; fails with
  // the table's message when the member (or the unknown-name rule) needs an
  // instance and the object is not created.
  const Handler* Reach(const char* name, bool created = true) const {
    const Member<Handler>* member = Find(name);
    Require(member ? member->use : unknownUse_, created);
    return member ? &member->handler : nullptr;
  }
  // Fails with the table's message when the use needs an instance and the object is not one.
  void Require(MemberUse use, bool created) const {
    if (!created && use == MemberUse::kCreatedOnly) ThrowError(notCreated_);
  }

  size_t IndexOf(const Member<Handler>* member) const { return static_cast<size_t>(member - members_.data()); }
  constexpr const Member<Handler>& At(size_t index) const { return members_[index]; }
  static constexpr size_t kSize = N;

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

// The members of the table a pointer points to; none without one.
template <auto kTable>
constexpr size_t CountOf = std::remove_cvref_t<decltype(*kTable)>::kSize;
template <>
inline constexpr size_t CountOf<nullptr> = 0;

// A class's method table offered through the contract (IScriptMethods), with the same
// members and rules as the class's Call: what is not in the table goes to Call by name.
// kMethods is the class's constant table of methods; kGetters, when given, points to its
// table of properties as its GetProp reaches them with the same created rule (each must
// run no script code). Every member has an entry of its own (ScriptMethod::call, read)
// that calls its handler in line and asks the created rule only of a member that has it.
// kCreated(const Object&) tells whether an object is one that Create made, called in line;
// nullptr when every object is.
template <class Object, const auto& kMethods, auto kGetters = nullptr, auto kCreated = nullptr>
class MethodContract final : public IScriptMethods {
 public:
  using Handler = typename MembersOf<Object>::Method;
  using Getter = typename MembersOf<Object>::Getter;
  static_assert(std::is_final_v<Object>, "a derived class would answer with its base's table");
  static constexpr bool kHasGetters = !std::is_null_pointer_v<decltype(kGetters)>;
  static constexpr size_t N = std::remove_cvref_t<decltype(kMethods)>::kSize;
  static constexpr size_t G = CountOf<kGetters>;

  // lends: every method runs no script code while no argument is an object (ScriptMethod);
  // else only those whose member says so.
  explicit MethodContract(bool lends = false) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((found_[I] = ScriptMethod{this, static_cast<int32_t>(I), lends || kMethods.At(I).lends, &CallMember<I>}),
       ...);
    }(std::make_index_sequence<N>{});
    if constexpr (kHasGetters) {
      [&]<size_t... I>(std::index_sequence<I...>) {
        ((foundGetters_[I] = ScriptMethod{this, static_cast<int32_t>(I), true, nullptr, &ReadMember<I>}), ...);
      }(std::make_index_sequence<G>{});
    }
  }
  MethodContract(const MethodContract&) = delete;
  MethodContract& operator=(const MethodContract&) = delete;

  const ScriptMethod* FindMethod(const char* name) const override {
    const Member<Handler>* member = kMethods.Find(name);
    return member ? &found_[kMethods.IndexOf(member)] : nullptr;
  }
  _vm_data* CallMethod(IScriptObject* object, _vm_data* out, const ScriptMethod* method, int32_t argc,
                       _vm_data* argv) const override {
    return method->Invoke(object, out, argc, argv);
  }
  const ScriptMethod* FindProperty(const char* name) const override {
    if constexpr (!kHasGetters) {
      return nullptr;
    } else {
      const Member<Getter>* member = kGetters->Find(name);
      return member ? &foundGetters_[kGetters->IndexOf(member)] : nullptr;
    }
  }
  _vm_data* GetProperty(IScriptObject* object, _vm_data* out, const ScriptMethod* property) const override {
    if constexpr (!kHasGetters) {
      return out;  // no property is ever found
    } else {
      return property->ReadFrom(object, out);
    }
  }

 private:
  template <size_t I>
  static _vm_data* CallMember(IScriptObject* object, _vm_data* out, const ScriptMethod*, int32_t argc,
                              _vm_data* argv) {
    constexpr Member<Handler> member = kMethods.At(I);
    Object& self = static_cast<Object&>(*object);
    if constexpr (member.use == MemberUse::kCreatedOnly) Require(kMethods, self);
    return member.handler(self, out, argc, argv);
  }
  template <size_t I>
  static _vm_data* ReadMember(IScriptObject* object, _vm_data* out, const ScriptMethod*) {
    constexpr Member<Getter> member = kGetters->At(I);
    Object& self = static_cast<Object&>(*object);
    if constexpr (member.use == MemberUse::kCreatedOnly) Require(*kGetters, self);
    return member.handler(self, out);
  }
  // Fails with the table's message when the object was not created (a created-only member).
  template <class Table>
  static void Require(const Table& table, const Object& self) {
    if constexpr (!std::is_null_pointer_v<decltype(kCreated)>) {
      if (!kCreated(self)) table.Require(MemberUse::kCreatedOnly, false);
    }
  }

  std::array<ScriptMethod, N> found_{};
  std::array<ScriptMethod, G> foundGetters_{};
};

// QueryContract's answer for CK_METHODS: the table is constant, and read as constant.
inline void* MethodsAnswer(const IScriptMethods& methods) { return const_cast<IScriptMethods*>(&methods); }

// The contract of Object's methods (and properties, kGetters pointing to their table):
// static const auto kContract = MethodsOf<Object, kMethods>();
template <class Object, const auto& kMethods, auto kGetters = nullptr, auto kCreated = nullptr>
MethodContract<Object, kMethods, kGetters, kCreated> MethodsOf(bool lends = false) {
  return MethodContract<Object, kMethods, kGetters, kCreated>(lends);
}

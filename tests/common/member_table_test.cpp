/*
 * Tests member tables made by MakeMembers and the method and property records that MethodsOf
 * builds over a class's tables. A table finds a member by its exact name. Its Reach lets an object
 * that is not created reach only members marked kAnyObject, and fails with the table's text
 * otherwise. Counter supplies methods and getters, and each call through a found record must act
 * the same whether it goes through its table or through the record itself.
 */
#include <gtest/gtest.h>

#include "common/member_table.h"
#include "common/script_object_impl.h"
#include "tests/common/thrown_text.h"

namespace {

// Members listed out of order with names that share prefixes, so the sorted
// search has to tell "Add" from "AddAll" and "A".
constexpr auto kTable = MakeMembers<int>(
    {
        {"Zeta", MemberUse::kCreatedOnly, 5},
        {"AddAll", MemberUse::kCreatedOnly, 2},
        {"Add", MemberUse::kAnyObject, 1},
        {"Create", MemberUse::kAnyObject, 3},
        {"A", MemberUse::kAnyObject, 0},
        {"Mid", MemberUse::kCreatedOnly, 4},
    },
    MemberUse::kCreatedOnly, "thing must be created");

// Made without a rule and text of its own, so a class object asking for an unknown name gets null
// instead of an error.
constexpr auto kOpen = MakeMembers<int>({{"Only", MemberUse::kAnyObject, 7}});

TEST(MemberTable, FindsEveryMemberByExactName) {
  const struct {
    const char* name;
    int handler;  // -1: not found
  } cases[] = {
      {"A", 0},      {"Add", 1},     {"AddAll", 2}, {"Create", 3}, {"Mid", 4},   {"Zeta", 5},
      {"add", -1},   {"Ad", -1},     {"AddAl", -1}, {"", -1},      {"Zz", -1},    {"0", -1},
  };
  for (const auto& c : cases) {
    const Member<int>* found = kTable.Find(c.name);
    // A miss counts as -1, so hits and misses share one comparison.
    EXPECT_EQ(found ? found->handler : -1, c.handler) << c.name;
  }
  EXPECT_EQ(kTable.Find(nullptr), nullptr);
}

TEST(MemberTable, CreatedRuleOfMembersAndUnknownNames) {
  // A created object reaches every member; an unknown name is null.
  EXPECT_EQ(*kTable.Reach("Mid", true), 4);
  EXPECT_EQ(kTable.Reach("Nope", true), nullptr);
  EXPECT_EQ(kTable.Reach(nullptr, true), nullptr);
  // The class object reaches only members open to it...
  EXPECT_EQ(*kTable.Reach("Create", false), 3);
  // A kCreatedOnly member reached by an object that is not created throws the table's text instead
  // of returning the handler.
  EXPECT_EQ(ThrownText([] { kTable.Reach("Mid", false); }), "thing must be created");
  // ...and fails on an unknown name too when the table says so.
  EXPECT_EQ(ThrownText([] { kTable.Reach("Nope", false); }), "thing must be created");
  EXPECT_EQ(ThrownText([] { kTable.Reach(nullptr, false); }), "thing must be created");
  // kOpen has no text to throw, so it answers the same unknown name with null.
  EXPECT_EQ(kOpen.Reach("Nope", false), nullptr);
  EXPECT_EQ(*kOpen.Reach("Only", false), 7);
}

// A class whose methods a call site reaches by number through its table.
class Counter final : public IScriptObjectImpl {
 public:
  explicit Counter(bool created) : created_(created) {}
  struct Members;
  bool created_;
  int32_t total = 0;
};

struct Counter::Members {
  static constexpr auto kMethods = MakeMembers<MembersOf<Counter>::Method>(
      {
          {"Add", MemberUse::kCreatedOnly,
           [](Counter& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             // Adds each argument's integer to the running total and writes the new total into
             // out, which each handler returns.
             for (int32_t i = 0; i < argc; ++i) self.total += argv[i].i;
             *out = VmInt(self.total);
             return out;
           }},
          {"Create", MemberUse::kAnyObject,
           [](Counter&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmInt(-1);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, "counter must be created");
  static constexpr auto kGetters = MakeMembers<MembersOf<Counter>::Getter>(
      {
          {"Total", MemberUse::kCreatedOnly,
           [](Counter& self, _vm_data* out) {
             *out = VmInt(self.total);
             return out;
           }},
          {"Kind", MemberUse::kAnyObject,
           [](Counter&, _vm_data* out) {
             *out = VmInt(3);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, "counter must be created");
};

TEST(MethodContract, FindsMethodsOnceAndKeepsTheirRules) {
  // The last template argument tells whether an object counts as created; here it is the created_
  // flag, so prototype is refused kCreatedOnly members.
  static const auto methods =
      MethodsOf<Counter, Counter::Members::kMethods, nullptr, [](const Counter& c) { return c.created_; }>();
  const ScriptMethod* add = methods.FindMethod("Add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->table, &methods);
  // The same record comes back on each search, so records can be compared by address, as the check
  // against Create does.
  EXPECT_EQ(methods.FindMethod("Add"), add);  // the same record every time
  EXPECT_NE(methods.FindMethod("Create"), add);
  // Names only Call answers are not in the table.
  for (const char* name : {"ToString", "add", "", "Nope"}) EXPECT_EQ(methods.FindMethod(name), nullptr) << name;
  EXPECT_EQ(methods.FindMethod(nullptr), nullptr);

  // Through the table and through the method's own entry alike.
  using Call = _vm_data* (*)(const ScriptMethod* method, IScriptObject* object, _vm_data* out, int32_t argc,
                             _vm_data* argv);
  // The two ways in, the table's CallMethod and the record's Invoke, must give the same results
  // and the same refusals.
  const Call ways[] = {
      [](const ScriptMethod* m, IScriptObject* o, _vm_data* out, int32_t argc, _vm_data* argv) {
        return m->table->CallMethod(o, out, m, argc, argv);
      },
      [](const ScriptMethod* m, IScriptObject* o, _vm_data* out, int32_t argc, _vm_data* argv) {
        return m->Invoke(o, out, argc, argv);
      },
  };
  for (const Call call : ways) {
    Counter created(true);
    Counter prototype(false);
    _vm_data out = VmNull();
    _vm_data args[] = {VmInt(2), VmInt(5)};
    // 2 + 5 makes 7; the second call passes argc 1, so only args[0] is added: 7 + 2 = 9.
    EXPECT_EQ(call(add, &created, &out, 2, args)->i, 7);
    EXPECT_EQ(call(add, &created, &out, 1, args)->i, 9);
    // Create is kAnyObject, so the prototype, which is not created, reaches it.
    EXPECT_EQ(call(methods.FindMethod("Create"), &prototype, &out, 0, nullptr)->i, -1);
    EXPECT_EQ(ThrownText([&] { call(add, &prototype, &out, 2, args); }), "counter must be created");
    // The refusal comes before the handler runs, so the prototype's total is untouched.
    EXPECT_EQ(prototype.total, 0);
  }
  // Without a created rule every object is created.
  static const auto open = MethodsOf<Counter, Counter::Members::kMethods>();
  Counter prototype(false);
  _vm_data out = VmNull();
  _vm_data one[] = {VmInt(4)};
  // Without a rule the prototype counts as created: 0 + 4 = 4.
  EXPECT_EQ(open.FindMethod("Add")->Invoke(&prototype, &out, 1, one)->i, 4);
}

TEST(MethodContract, ReadsPropertiesByNumberWithTheGettersRules) {
  // This table also carries the getters, which FindProperty and GetProperty read; methodsOnly has
  // none.
  static const auto withGetters = MethodsOf<Counter, Counter::Members::kMethods, &Counter::Members::kGetters,
                                               [](const Counter& c) { return c.created_; }>();
  static const auto methodsOnly = MethodsOf<Counter, Counter::Members::kMethods>();
  const ScriptMethod* total = withGetters.FindProperty("Total");
  const ScriptMethod* kind = withGetters.FindProperty("Kind");
  ASSERT_NE(total, nullptr);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(total->table, &withGetters);
  EXPECT_EQ(withGetters.FindProperty("Total"), total);
  // Methods are no properties, nor the other way round; a table without getters finds none.
  for (const char* name : {"Add", "total", "", "Nope"}) EXPECT_EQ(withGetters.FindProperty(name), nullptr) << name;
  EXPECT_EQ(withGetters.FindProperty(nullptr), nullptr);
  // Methods and properties are searched apart, so a getter's name is not a method.
  EXPECT_EQ(withGetters.FindMethod("Total"), nullptr);
  EXPECT_EQ(methodsOnly.FindProperty("Total"), nullptr);

  Counter created(true);
  created.total = 9;
  Counter prototype(false);
  _vm_data out = VmNull();
  EXPECT_EQ(withGetters.GetProperty(&created, &out, total)->i, 9);
  EXPECT_EQ(withGetters.GetProperty(&prototype, &out, kind)->i, 3);
  // Total is kCreatedOnly, so the prototype can read Kind but is refused Total with the table's
  // text.
  EXPECT_EQ(ThrownText([&] { withGetters.GetProperty(&prototype, &out, total); }), "counter must be created");
  // ReadFrom on the record gives what GetProperty on the table gives, rule included.
  EXPECT_EQ(total->ReadFrom(&created, &out)->i, 9);
  EXPECT_EQ(kind->ReadFrom(&prototype, &out)->i, 3);
  EXPECT_EQ(ThrownText([&] { total->ReadFrom(&prototype, &out); }), "counter must be created");
}

}  // namespace

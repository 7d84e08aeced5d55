/*
 * Checks the tree containers that hold a parsed page. This covers CMetaModule's reference counting
 * and the node ownership tied to it, its string table and the numbering of names, lookup of
 * functions and classes, CMetaClass method tables, and the node factory. It also checks the growth
 * rules of InlineList and OwnedNodeList. Mortal and Counted nodes are given a counter, so a test
 * can see exactly when nodes are freed.
 */
#include <gtest/gtest.h>

#include "tests/support/test_access.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/runtime/inline_list.h"
#include "script/runtime/meta_module.h"
#include "tree_builder.h"

namespace {

using namespace testtree;

TEST(MetaModule, LastReleaseDestroysEveryNodeAndUnrefNever) {
  int destroyed = 0;
  auto* module = new CMetaModule;
  auto main = std::make_unique<CMetaFrame>();
  main->AddStatement(std::make_unique<Mortal>(&destroyed));
  module->SetMainFrame(std::move(main));
  auto function = std::make_unique<CMetaFunction>();
  auto body = std::make_unique<CMetaFrame>();
  body->AddStatement(std::make_unique<Mortal>(&destroyed));
  function->SetBody(std::move(body));
  module->Functions()[sstring("f")] = std::move(function);

  // The handle exposes the module as an IScriptUnknown whose count starts at zero.
  IScriptUnknown* handle = module->Handle();
  EXPECT_EQ(handle->AddRef(), 1);
  EXPECT_EQ(handle->AddRef(), 2);
  // Unref lowers the count, down to zero, and never destroys anything.
  EXPECT_EQ(handle->Unref(), 1);
  EXPECT_EQ(handle->Unref(), 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_STREQ(handle->GetTypeName(), "unknown");
  EXPECT_EQ(handle->IsObject(), 0);
  EXPECT_EQ(CMetaModule::FromHandle(handle), module);
  handle->AddRef();
  // Release from 1 to 0 frees the module along with both statements, the one in main and the one
  // in f's body.
  EXPECT_EQ(handle->Release(), 0);
  EXPECT_EQ(destroyed, 2);
}

TEST(MetaModule, StringTableIsSafeOutsideItsRangeAndGrowsByTheListRule) {
  sobject<CMetaModule> module(new CMetaModule);
  EXPECT_EQ(module->AppendString("a"), 0);
  // An absent string is stored and read back as empty text.
  EXPECT_EQ(module->AppendString(sstring()), 1);
  EXPECT_STREQ(module->GetString(0).c_str(), "a");
  EXPECT_STREQ(module->GetString(1).c_str(), "");
  // Indices outside the table read as empty text instead of failing.
  EXPECT_STREQ(module->GetString(-1).c_str(), "");
  EXPECT_STREQ(module->GetString(2).c_str(), "");
  // 16 entries fit in place. Reserving 17 jumps to 256, and reserving 300 then gives 400, which is
  // 300 plus a third.
  EXPECT_EQ(TestAccess::StringCapacity(*module), 16);
  module->ReserveStrings(17);
  EXPECT_EQ(TestAccess::StringCapacity(*module), 256);
  // The existing entry survives the move to the larger room.
  EXPECT_STREQ(module->GetString(0).c_str(), "a");  // moved with its reference
  module->ReserveStrings(300);
  EXPECT_EQ(TestAccess::StringCapacity(*module), 400);
  EXPECT_EQ(module->magic, static_cast<int32_t>(0xBBAA0000u));
  EXPECT_EQ(module->version, 1);
}

TEST(MetaModule, LooksUpClassesAndFunctionsByExactName) {
  TreeBuilder b;
  CMetaFunction* f = b.Function("Save", {}, {});
  b.module()->Classes()[sstring("Order")] = std::make_unique<CMetaClass>();
  EXPECT_EQ(b.module()->FindFunction("Save"), f);
  // Lookup is exact and case-sensitive: "save" and "Orde" miss.
  EXPECT_EQ(b.module()->FindFunction("save"), nullptr);
  EXPECT_NE(b.module()->FindClass("Order"), nullptr);
  EXPECT_EQ(b.module()->FindClass("Orde"), nullptr);
  // One node per name: a second function of the name replaces the first.
  CMetaFunction* again = b.Function("Save", {}, {});
  EXPECT_EQ(b.module()->FindFunction("Save"), again);
  EXPECT_EQ(b.module()->Functions().size(), 1u);
}

TEST(MetaModule, NamesNumberEachTextOnceAndFindFunctionsByNumber) {
  TreeBuilder b;
  CMetaModule* module = b.module();
  module->AppendString("f");
  module->AppendString("");
  module->AppendString("f");
  module->AppendString(sstring());
  // Equal texts share one number. Index 2 repeats "f" from index 0, and an absent string counts as
  // the empty text at index 1.
  EXPECT_EQ(module->NameId(2), module->NameId(0));
  EXPECT_EQ(module->NameId(3), module->NameId(1));
  EXPECT_EQ(module->NameId(-1), module->NameId(1));  // outside the table: the empty name
  EXPECT_EQ(module->FindNameId("f"), module->NameId(0));
  // A text never appended has no number.
  EXPECT_EQ(module->FindNameId("g"), CMetaModule::kNoName);
  CMetaFunction* f = b.Function("f", {}, {});
  EXPECT_EQ(module->FindFunctionByName(module->NameId(2)), f);
  // No function exists under the empty name.
  EXPECT_EQ(module->FindFunctionByName(module->NameId(1)), nullptr);
  // Replacing the function after a look-up is seen by the next one.
  CMetaFunction* again = b.Function("f", {}, {});
  EXPECT_EQ(module->FindFunctionByName(module->NameId(0)), again);
}

// The table of first entries grows many times over while a page's names are added.
TEST(MetaModule, NameNumbersHoldWhileTheTableOfTextsGrows) {
  sobject<CMetaModule> module(new CMetaModule);
  constexpr int32_t kTexts = 700;
  for (int32_t round = 0; round < 2; ++round) {
    for (int32_t i = 0; i < kTexts; ++i) module->AppendString(("name" + std::to_string(i)).c_str());
  }
  for (int32_t i = 0; i < kTexts; ++i) {
    const std::string text = "name" + std::to_string(i);
    // Numbers follow first appearance. The first round gives 0 to 699, and the second round's
    // identical texts map back to those.
    ASSERT_EQ(module->NameId(i), i) << text;
    ASSERT_EQ(module->NameId(kTexts + i), i) << text;
    ASSERT_EQ(module->FindNameId(text.c_str()), i) << text;
  }
  EXPECT_EQ(module->FindNameId("name700"), CMetaModule::kNoName);
  // A prefix of a stored text is not a match.
  EXPECT_EQ(module->FindNameId("nam"), CMetaModule::kNoName);
  EXPECT_EQ(sobject<CMetaModule>(new CMetaModule)->FindNameId("name0"), CMetaModule::kNoName);
}

TEST(MetaClass, PublicAndPrivateMethodsAreFoundApart) {
  CMetaClass order;
  order.PublicMethods()[sstring("save")] = std::make_unique<CMetaFunction>();
  order.PrivateMethods()[sstring("check")] = std::make_unique<CMetaFunction>();
  EXPECT_NE(order.FindPublicMethod("save"), nullptr);
  EXPECT_EQ(order.FindPrivateMethod("save"), nullptr);
  EXPECT_NE(order.FindPrivateMethod("check"), nullptr);
  EXPECT_EQ(order.FindPublicMethod("check"), nullptr);
  EXPECT_EQ(order.FindPublicMethod("Save"), nullptr);
  // A new class has no name and no parent; both read -1.
  EXPECT_EQ(order.GetName(), -1);
  EXPECT_EQ(order.GetParent(), -1);
}

TEST(MetaFactory, CreatesEachBuiltClassInItsInitialState) {
  for (int32_t type : {MT_MODULE, MT_CLASS, MT_FUNCTION, MT_FRAME, MT_VAR}) {
    SCOPED_TRACE(type);
    // The factory returns a raw pointer that the caller must delete.
    CMetaObject* node = CreateMetaObject(type);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetMetaType(), type);
    delete node;
  }
  // Codes with no class built for them, MT_NONE and negatives included, give null.
  EXPECT_EQ(CreateMetaObject(MT_NONE), nullptr);
  EXPECT_EQ(CreateMetaObject(20), nullptr);
  EXPECT_EQ(CreateMetaObject(-1), nullptr);
  EXPECT_EQ(CreateMetaObject(36), nullptr);
  std::unique_ptr<CMetaObject> var(CreateMetaObject(MT_VAR));
  EXPECT_EQ(static_cast<CMetaVar*>(var.get())->GetName(), -1);
  EXPECT_EQ(static_cast<CMetaVar*>(var.get())->GetInitializer(), nullptr);
}

TEST(InlineList, KeepsSixteenInsideThenGrowsTo256ThenByAThird) {
  InlineList<int*> list;
  int values[20];
  for (int i = 0; i < 16; ++i) list.Append(&values[i]);
  EXPECT_EQ(list.GetCapacity(), 16);
  // The seventeenth entry leaves the inline room and jumps straight to 256.
  list.Append(&values[16]);
  EXPECT_EQ(list.GetCapacity(), 256);
  EXPECT_EQ(list[3], &values[3]);
  // Asking for no more than the current capacity leaves it unchanged; asking for 300 gives 400.
  GrowPointerArray(list, 256);
  EXPECT_EQ(list.GetCapacity(), 256);
  GrowPointerArray(list, 300);
  EXPECT_EQ(list.GetCapacity(), 400);
  EXPECT_EQ(list.GetCount(), 17);
  EXPECT_EQ(list[16], &values[16]);
}

// One entry is kept in place, more in a room that grows or is reserved whole; either
// way the entries keep their order, absent ones included, and each is deleted once.
TEST(OwnedNodeList, KeepsOrderAndDeletesEachNodeOnceAtEveryCount) {
  struct Counted {
    explicit Counted(int* deleted) : deleted(deleted) {}
    ~Counted() { ++*deleted; }
    int* deleted;
  };
  for (const bool reserved : {false, true}) {
    for (const int32_t count : {0, 1, 2, 3, 4, 8, 40}) {
      SCOPED_TRACE(::testing::Message() << "count " << count << (reserved ? " reserved" : ""));
      int deleted = 0;
      std::vector<Counted*> added;
      {
        OwnedNodeList<Counted> list;
        // One pass reserves room for the whole count up front, and the other grows entry by entry.
        if (reserved) list.Reserve(count);
        for (int32_t i = 0; i < count; ++i) {
          // Every third entry is absent.
          added.push_back(i % 3 == 2 ? nullptr : new Counted(&deleted));
          list.Append(added.back());
        }
        ASSERT_EQ(list.GetCount(), count);
        EXPECT_EQ(std::vector<Counted*>(list.begin(), list.end()), added);
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(list[i], added[i]);
      }
      // Only present entries are deleted, each once. For a count of 8, indices 2 and 5 are absent,
      // so 6 are deleted.
      EXPECT_EQ(deleted, static_cast<int>(std::count_if(added.begin(), added.end(), [](Counted* c) { return c; })));
    }
  }
}

}  // namespace

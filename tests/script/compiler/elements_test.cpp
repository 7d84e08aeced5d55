/*
 * Checks compiler tree elements: the kind number each element type reports, the parts a
 * constructor creates and links back to their owner, and how a class finds its "new" function. It
 * also checks that resetting a holder leaves the earlier element alive for anyone still
 * referencing it. Every element here is made through ResetToNew or ResetToEmptyExpr on an sobject
 * holder.
 */
#include "script/compiler/elements.h"

#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

namespace {

template <class T>
int KindOf() {
  // Creates a fresh element of type T only to read the kind it reports; the holder drops it on
  // return.
  sobject<T> element;
  ResetToNew(element);
  return element->GetKind();
}

// The expected numbers skip 5 and 19, so each type is pinned to its exact value rather than to a
// running count.
TEST(Elements, KindNumbers) {
  EXPECT_EQ(KindOf<IElemVar>(), 1);
  EXPECT_EQ(KindOf<IElemIf>(), 2);
  EXPECT_EQ(KindOf<IElemElse>(), 3);
  EXPECT_EQ(KindOf<IElemFor>(), 4);
  EXPECT_EQ(KindOf<IElemWhile>(), 6);
  EXPECT_EQ(KindOf<IElemForeach>(), 7);
  EXPECT_EQ(KindOf<IElemSelect>(), 8);
  EXPECT_EQ(KindOf<IElemCase>(), 9);
  EXPECT_EQ(KindOf<IElemBreak>(), 10);
  EXPECT_EQ(KindOf<IElemReturn>(), 11);
  EXPECT_EQ(KindOf<IElemContinue>(), 12);
  EXPECT_EQ(KindOf<IElemBlock>(), 13);
  EXPECT_EQ(KindOf<IElemTry>(), 14);
  EXPECT_EQ(KindOf<IElemCatch>(), 15);
  EXPECT_EQ(KindOf<IElemThrow>(), 16);
  EXPECT_EQ(KindOf<IElemExpr>(), 17);
  EXPECT_EQ(KindOf<IElemArg>(), 18);
  EXPECT_EQ(KindOf<IElemFunction>(), 20);
  EXPECT_EQ(KindOf<IElemClass>(), 21);
  EXPECT_EQ(KindOf<IElemModule>(), 22);
  EXPECT_EQ(KindOf<IElemUsing>(), 23);
}

TEST(Elements, ConstructorsFillTheirParts) {
  sobject<IElemIf> statement;
  ResetToNew(statement);
  EXPECT_EQ(RefCountOf(statement.get()), 1);
  // The else part is created together with the if, and its owner points back at the if.
  EXPECT_EQ(statement->elsePart->owner, statement.get());
  EXPECT_EQ(statement->elsePart->block->items.GetCount(), 0);
  EXPECT_TRUE(statement->cond->tokens.empty());
  EXPECT_FALSE(statement->cond->root);
  // The back pointer takes no reference, so the tree has no cycle.
  EXPECT_EQ(RefCountOf(statement.get()), 1);

  sobject<IElemTry> guarded;
  ResetToNew(guarded);
  EXPECT_EQ(guarded->catchPart->owner, guarded.get());
  EXPECT_TRUE(guarded->catchPart->name.empty());
  // A new try starts with flag 0, and SetFlag stores the value given.
  EXPECT_EQ(guarded->GetFlag(), 0);
  guarded->SetFlag(1);
  EXPECT_EQ(guarded->GetFlag(), 1);
}

sobject<IElemFunction> Function(const char* name) {
  sobject<IElemFunction> function;
  ResetToNew(function);
  function->name = name;
  return function;
}

TEST(Elements, FindNewSearchesPublicFunctionsExactly) {
  sobject<IElemClass> cls;
  ResetToNew(cls);
  // Only a public function named exactly "new" counts. The private "new", the capitalised "New"
  // and the unnamed function are all passed over, so FindNew yields an empty holder until one is
  // appended.
  AppendItem(cls->privateFunctions, Function("new").get());
  AppendItem(cls->publicFunctions, Function("New").get());
  AppendItem(cls->publicFunctions, Function("").get());
  EXPECT_FALSE(cls->FindNew());
  sobject<IElemFunction> constructor = Function("new");
  AppendItem(cls->publicFunctions, constructor.get());
  EXPECT_EQ(cls->FindNew().get(), constructor.get());
}

TEST(Elements, ResetToNewReplacesTheHeldElement) {
  sobject<IElemExpr> expr;
  ResetToEmptyExpr(expr);
  IElemExpr* first = expr.get();
  // The extra reference keeps the first expression alive after the holder lets it go. Release
  // returning 0 shows the holder's reference is already gone.
  first->AddRef();
  ResetToEmptyExpr(expr);
  EXPECT_NE(expr.get(), first);
  EXPECT_EQ(first->Release(), 0);
}

}  // namespace

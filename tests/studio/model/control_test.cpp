/*
 * These tests check how controls are built, linked into a tree, positioned and styled.
 * CreateControl picks a subclass from an exact draw-style keyword. Children are added, inserted
 * and removed by handle, and the parent link does not keep a parent alive. A position is held both
 * in the Position properties and in a cached rect that takes precedence once set. Edge moves clamp
 * at the opposite edge, and margin styles are read into an EdgeSpacing.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "model_fixtures.h"

namespace {

TEST(ControlClasses, EveryKeywordMakesItsClassAndOthersMakeTheBase) {
  struct Case {
    const char* keyword;
    const std::type_info& type;
  };
  // Only an exact lowercase keyword picks a subclass. "Button", "tab", the empty string and
  // "button " with a trailing blank all produce VControlBase. In every case the keyword and the
  // type are kept as given, and the control starts with no properties.
  const Case cases[] = {
      {"form", typeid(VControlForm)},         {"box", typeid(VControlBox)},
      {"button", typeid(VControlButton)},     {"checkbox", typeid(VControlCheckBox)},
      {"combo", typeid(VControlCombo)},       {"edit", typeid(VControlEdit)},
      {"image", typeid(VControlImage)},       {"label", typeid(VControlLabel)},
      {"link", typeid(VControlLink)},         {"table", typeid(VControlTable)},
      {"row", typeid(VControlRow)},           {"cell", typeid(VControlCell)},
      {"submitarea", typeid(VControlSubmitArea)}, {"javascript", typeid(VControlJavaScript)},
      {"vyrkel", typeid(VControlVyrkel)},     {"layout", typeid(VControlLayout)},
      {"layoutrow", typeid(VControlLayoutRow)}, {"layoutcolumn", typeid(VControlLayoutColumn)},
      {"segment", typeid(VControlSegment)},   {"html", typeid(VControlHtml)},
      {"menu", typeid(VControlMenu)},         {"menuitem", typeid(VControlMenuItem)},
      {"grid", typeid(VControlGrid)},         {"gridcolumn", typeid(VControlGridColumn)},
      {"usercontrol", typeid(VControlUserControl)}, {"userholder", typeid(VControlUserHolder)},
      {"formarea", typeid(VControlFormArea)}, {"formfields", typeid(VControlFormFields)},
      {"Button", typeid(VControlBase)},       {"tab", typeid(VControlBase)},
      {"", typeid(VControlBase)},             {"button ", typeid(VControlBase)},
  };
  for (const Case& c : cases) {
    xobject<VControlBase> control = CreateControl("T", c.keyword, false, true);
    EXPECT_EQ(typeid(*control), c.type) << '"' << c.keyword << '"';
    EXPECT_STREQ(control->GetDrawStyle().c_str(), c.keyword) << "the keyword is kept";
    EXPECT_STREQ(control->GetType().c_str(), "T");
    EXPECT_EQ(control->GetPropCount(), 0);
  }
}

TEST(ControlTree, AddInsertAndRemoveChildren) {
  xobject<VControlBase> parent = MakeControl("Box", "box");
  xobject<VControlBase> a = MakeControl("Label", "label");
  xobject<VControlBase> b = MakeControl("Label", "label");
  xobject<VControlBase> c = MakeControl("Label", "label");
  parent->AddChild(a);
  // Adding the same child twice leaves a single entry.
  parent->AddChild(a);
  EXPECT_EQ(parent->GetChildCount(), 1) << "a child is added once";
  EXPECT_EQ(a->GetParent().get(), parent.get());

  // An index equal to the child count appends. Inserting a control that is already a child does
  // nothing, even at a different index. The final order is c, a, b.
  parent->InsertChild(b, 1);  // at the count: appended
  parent->InsertChild(c, 0);
  parent->InsertChild(b, 0);  // already a child: nothing
  ASSERT_EQ(parent->GetChildCount(), 3);
  EXPECT_EQ(parent->GetChildAt(0).get(), c.get());
  EXPECT_EQ(parent->GetChildAt(1).get(), a.get());
  EXPECT_EQ(parent->GetChildAt(2).get(), b.get());
  EXPECT_EQ(parent->IndexOfChild(b.get()), 2);

  parent->RemoveChild(a);
  EXPECT_EQ(parent->GetChildCount(), 2);
  EXPECT_EQ(parent->IndexOfChild(a.get()), -1);
  EXPECT_EQ(a->GetParent().get(), parent.get()) << "the parent link stays";
  // Removing a control that is not a child leaves the count unchanged.
  parent->RemoveChild(a);
  EXPECT_EQ(parent->GetChildCount(), 2);
}

// The parent link does not keep the parent alive. Once the parent's scope ends, the child has no
// parent and its absolute rect equals its relative rect.
TEST(ControlTree, AChildOutlivingItsParentForgetsIt) {
  xobject<VControlBase> child = MakeControl("Label", "label", {1, 2, 3, 4});
  {
    xobject<VControlBase> parent = MakeControl("Box", "box", {10, 10, 50, 50});
    parent->AddChild(child);
  }
  EXPECT_FALSE(child->GetParent());
  EXPECT_TRUE(SameRect(child->GetAbsoluteRect(), {1, 2, 3, 4}));
}

TEST(ControlTree, FindChildByNameTakesTheFirstExactMatch) {
  xobject<VControlBase> parent = MakeControl("Box", "box");
  xobject<VControlBase> named = AddControl(parent, "Label", "label", {}, "x");
  xobject<VControlBase> unnamed = AddControl(parent, "Label", "label", {});
  AddControl(parent, "Label", "label", {}, "x");
  // The first exact match wins, so the second "x" is never returned. "X" finds nothing, and an
  // empty name matches the first unnamed child.
  EXPECT_EQ(parent->FindChildByName("x").get(), named.get());
  EXPECT_FALSE(parent->FindChildByName("X"));
  EXPECT_EQ(parent->FindChildByName("").get(), unnamed.get());
}

TEST(ControlGeometry, PositionLivesInPropertiesAndTheCache) {
  xobject<VControlBase> control = MakeControl("Box", "box");
  control->SetPosition(5, 6, 70, 80);
  // SetPosition writes both the Position properties and the cached rect.
  EXPECT_EQ(control->GetPropInt("Position/Left"), 5);
  EXPECT_EQ(control->GetPropInt("Position/Height"), 80);
  // A value written into the properties is not seen while the cache holds a size.
  control->SetPropInt("Position/Left", 99);
  EXPECT_EQ(control->GetPosition().left, 5);

  xobject<VControlBase> fresh = MakeControl("Box", "box");
  // A control that was never given a position reads its rect from the properties, with a missing
  // Left and Top counting as 0.
  fresh->GetProp("Position")->FindOrCreate("Width")->SetInt(30);
  fresh->GetProp("Position")->FindOrCreate("Height")->SetInt(20);
  EXPECT_TRUE(SameRect(fresh->GetPosition(), {0, 0, 30, 20})) << "a missing Left reads as 0";
}

TEST(ControlGeometry, AbsoluteRectAddsTheParentsOffsets) {
  xobject<VControlBase> form = MakeControl("Form", "form", {100, 100, 500, 500});
  xobject<VControlBase> box = AddControl(form, "Box", "box", {10, 20, 200, 200});
  xobject<VControlBase> label = AddControl(box, "Label", "label", {3, 4, 50, 10});
  // The offsets add up the chain: 100 + 10 + 3 = 113 and 100 + 20 + 4 = 124.
  EXPECT_TRUE(SameRect(label->GetAbsoluteRect(), {113, 124, 50, 10}));
}

TEST(ControlGeometry, EdgeMovesStopAtTheOppositeEdge) {
  struct Case {
    const char* label;
    int32_t (VControlBase::*move)(int32_t, bool);
    int32_t delta;
    int32_t applied;
    VRect after;
  };
  // For the box {10, 10, 30, 20}, an edge moves at most until the size reaches 0, and the return
  // value is the delta actually applied. Moving the left edge by +50 applies only 30, giving a
  // left of 40 and a width of 0. Moving the top by +25 applies only 20.
  const Case cases[] = {
      {"left edge past the right", &VControlBase::MoveLeftEdge, 50, 30, {40, 10, 0, 20}},
      {"left edge outwards", &VControlBase::MoveLeftEdge, -5, -5, {5, 10, 35, 20}},
      {"right edge past the left", &VControlBase::MoveRightEdge, -50, -30, {10, 10, 0, 20}},
      {"right edge outwards", &VControlBase::MoveRightEdge, 7, 7, {10, 10, 37, 20}},
      {"top edge past the bottom", &VControlBase::MoveTopEdge, 25, 20, {10, 30, 30, 0}},
      {"bottom edge past the top", &VControlBase::MoveBottomEdge, -25, -20, {10, 10, 30, 0}},
  };
  for (const Case& c : cases) {
    xobject<VControlBase> trial = MakeControl("Box", "box", {10, 10, 30, 20});
    // A trial (true) returns the same applied delta as a real move but leaves the position
    // unchanged.
    EXPECT_EQ(((*trial).*c.move)(c.delta, true), c.applied) << c.label;
    EXPECT_TRUE(SameRect(trial->GetPosition(), {10, 10, 30, 20})) << c.label << ": a trial changes nothing";
    xobject<VControlBase> real = MakeControl("Box", "box", {10, 10, 30, 20});
    EXPECT_EQ(((*real).*c.move)(c.delta, false), c.applied) << c.label;
    EXPECT_TRUE(SameRect(real->GetPosition(), c.after)) << c.label;
    // A real move updates the Width property as well as the cached rect.
    EXPECT_EQ(real->GetPropInt("Position/Width"), c.after.width) << c.label;
  }
}

TEST(ControlStyles, AttachOnceFindByTypeAndReadSpacing) {
  xobject<VControlBase> control = MakeControl("Box", "box");
  EdgeSpacing none{false, 1, 2, 3, 4};
  // With no margin style attached, GetMargin only sets autoSize to true. The preset values 1 to 4
  // stay as they were.
  control->GetMargin(none);
  EXPECT_TRUE(none.autoSize);
  EXPECT_EQ(none.left, 1) << "without a style only the auto flag changes";

  xobject<VControlBase> margin = MakeControl("MarginStyle", "style");
  control->AddStyle(margin);
  // The same style is attached only once. A style of type MarginStyle is found as the margin
  // style, and no padding style is found.
  control->AddStyle(margin);
  EXPECT_EQ(control->GetStyleCount(), 1);
  EXPECT_EQ(control->FindMarginStyle().get(), margin.get());
  EXPECT_FALSE(control->FindPaddingStyle());

  margin->SetPropInt("Auto", 0);
  // When Auto is 0 and Length is set, all four edges take the Length value.
  margin->SetPropString("Length", "8");
  EdgeSpacing all;
  control->GetMargin(all);
  EXPECT_FALSE(all.autoSize);
  EXPECT_EQ(all.left, 8);
  EXPECT_EQ(all.bottom, 8);

  // An empty Length makes GetMargin read the separate Left, Top, Right and Bottom values. The
  // weighted sum 4321 checks that each edge got its own value.
  margin->SetPropString("Length", "");
  margin->SetPropInt("Left", 1);
  margin->SetPropInt("Top", 2);
  margin->SetPropInt("Right", 3);
  margin->SetPropInt("Bottom", 4);
  EdgeSpacing each;
  control->GetMargin(each);
  EXPECT_EQ(each.left + each.top * 10 + each.right * 100 + each.bottom * 1000, 4321);

  // When Auto is 1, autoSize is true and the edges read as 0, even though per-edge values are
  // still set.
  margin->SetPropInt("Auto", 1);
  EdgeSpacing automatic;
  control->GetMargin(automatic);
  EXPECT_TRUE(automatic.autoSize);
  EXPECT_EQ(automatic.left, 0);

  control->RemoveStyle(margin);
  EXPECT_EQ(control->GetStyleCount(), 0);
}

}  // namespace

/*
 * Tests CUIDoc's in-memory behaviour on a small control tree. It covers selection and
 * primary-control rules, RemoveControl, hit testing with resize handles, generation of unused
 * names, style resolution through style groups, and which loaded controls receive styles.
 * Positions are relative to the parent, so each hit-test case works with absolute coordinates
 * obtained by adding the ancestors' offsets.
 */
#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace {

// A form at (100, 100) with a box holding a label, and a button beside the box.
class DocumentTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument is the control's name, which the naming and style tests look up.
    form = MakeControl("Form", "form", {100, 100, 600, 400}, "Form_1");
    box = AddControl(form, "Box", "box", {10, 10, 200, 100}, "Box_1");
    label = AddControl(box, "Label", "label", {20, 20, 50, 20}, "Label_1");
    button = AddControl(form, "Button", "button", {300, 10, 80, 24}, "Button_1");
    doc.SetForm(form);
  }

  CUIDoc doc;
  xobject<VControlBase> form, box, label, button;
};

// The selection never holds both a control and one of its ancestors. Selecting the child of a
// selected control is refused, and selecting the parent drops the child that was already selected.
TEST_F(DocumentTree, SelectionNeverHoldsAControlWithItsAncestor) {
  doc.SetSelected(box, true);
  doc.SetSelected(label, true);
  EXPECT_FALSE(doc.IsSelected(label.get())) << "its parent is selected";
  EXPECT_EQ(doc.GetPrimary().get(), box.get()) << "and the primary stays";

  doc.ClearSelection();
  doc.SetSelected(label, true);
  doc.SetSelected(button, true);
  doc.SetSelected(box, true);
  EXPECT_FALSE(doc.IsSelected(label.get())) << "selecting the parent drops the child";
  EXPECT_EQ(doc.GetSelectionCount(), 2);
  EXPECT_EQ(doc.GetPrimary().get(), box.get());

  // Selecting a control that is already selected leaves the count alone and only makes it the
  // primary.
  doc.SetSelected(button, true);
  EXPECT_EQ(doc.GetPrimary().get(), button.get()) << "a selected control only becomes the primary";
  doc.SetSelected(button, false);
  EXPECT_EQ(doc.GetPrimary().get(), box.get()) << "the first remaining control becomes the primary";
  doc.SetSelected(box, false);
  EXPECT_FALSE(doc.GetPrimary());
  EXPECT_EQ(doc.GetSelectionCount(), 0);
}

// After RemoveControl, the removed box is detached from the form and is no longer the primary, yet
// it stays in the selection set. Removing the form itself leaves the document with no form.
TEST_F(DocumentTree, RemoveControlDetachesItButLeavesItSelected) {
  doc.SetSelected(label, true);
  doc.SetSelected(box, true);
  doc.SetSelected(button, true);
  doc.SetPrimary(box);
  doc.RemoveControl(box);
  EXPECT_EQ(form->IndexOfChild(box.get()), -1);
  EXPECT_FALSE(doc.GetPrimary());
  EXPECT_TRUE(doc.IsSelected(box.get()));
  doc.RemoveControl(form);
  EXPECT_FALSE(doc.GetForm());
}

// Codes: 0 means nothing was hit, 1 means a control's body, and 2 to 9 are the selected box's
// handles, going clockwise from the top-left one. The box spans x 110–310 and y 110–210. Its
// top-left handle runs from 105 to 110, so it reaches 5 px outside the corner and is 6 pixels
// wide.
TEST_F(DocumentTree, HitTestingFindsHandlesBodiesAndTheFrontMostControl) {
  // Absolute: box {110, 110, 200, 100}, label {130, 130, 50, 20}, button {400, 110, 80, 24}.
  struct Case {
    const char* label;
    int32_t x, y;
    int32_t code;
    VControlBase* control;
  };
  // Only selected controls have handles, so only the box can yield codes 2 to 9.
  doc.SetSelected(box, true);
  const Case cases[] = {
      {"the label inside the box", 140, 135, 1, label.get()},
      {"top-left handle, outer corner", 105, 105, 2, box.get()},
      {"top-left handle, 6th pixel", 110, 110, 2, box.get()},
      {"top-middle handle", 110 + 100 - 2, 106, 3, box.get()},
      {"top-right handle", 312, 106, 4, box.get()},
      {"right-middle handle", 311, 110 + 50 - 2, 5, box.get()},
      {"bottom-right handle", 315, 215, 6, box.get()},
      {"bottom-middle handle", 210, 212, 7, box.get()},
      {"bottom-left handle", 105, 211, 8, box.get()},
      {"left-middle handle", 107, 160, 9, box.get()},
      {"3 px left of the selected box, away from handles", 107, 130, 9 - 8, box.get()},
      {"3 px left of the unselected button", 397, 115, 1, form.get()},
      {"outside the form", 50, 50, 0, nullptr},
  };
  for (const Case& c : cases) {
    ControlHit hit = doc.HitTest(c.x, c.y);
    EXPECT_EQ(hit.code, c.code) << c.label;
    EXPECT_EQ(hit.control.get(), c.control) << c.label;
  }
}

// The new box covers absolute x 120–220 and y 120–170, which includes point (130, 130). Because it
// was added later, it wins over the label.
TEST_F(DocumentTree, LaterSiblingsCoveredCellsAndTabs) {
  xobject<VControlBase> front = AddControl(form, "Box", "box", {20, 20, 100, 50});
  ControlHit hit = doc.HitTest(130, 130);
  EXPECT_EQ(hit.control.get(), front.get()) << "the later sibling is in front";
  form->RemoveChild(front);

  // Absolute spans: the cell covers x 100–200 and y 300–330, and the label inside it covers x
  // 105–125 and y 305–315. Point (110, 310) therefore lands on the label until the cell is marked
  // Spaned.
  xobject<VControlBase> table = AddControl(form, "Table", "table", {0, 200, 200, 60});
  xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 0, 200, 30});
  xobject<VControlBase> cell = AddControl(row, "Cell", "cell", {0, 0, 100, 30});
  xobject<VControlBase> inner = AddControl(cell, "Label", "label", {5, 5, 20, 10});
  EXPECT_EQ(doc.HitTest(110, 310).control.get(), inner.get());
  cell->SetPropInt("Spaned", 1);
  EXPECT_EQ(doc.HitTest(110, 310).control.get(), row.get()) << "a covered cell and its children are never hit";

  // The tab spans x 400–600 and y 300–400. Sheet0 fills it, while sheet1 covers only x 400–500 and
  // y 300–350. Point (450, 380) lies inside sheet0 alone. An ActiveIndex of 5 matches no sheet, so
  // the hit falls back to the tab.
  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {300, 200, 200, 100});
  xobject<VControlBase> sheet0 = AddControl(tab, "TabSheet", "tabsheet", {0, 0, 200, 100});
  xobject<VControlBase> sheet1 = AddControl(tab, "TabSheet", "tabsheet", {0, 0, 100, 50});
  tab->SetPropInt("ActiveIndex", 1);
  EXPECT_EQ(doc.HitTest(450, 380).control.get(), tab.get()) << "only the active sheet is searched";
  EXPECT_EQ(doc.HitTest(410, 310).control.get(), sheet1.get());
  tab->SetPropInt("ActiveIndex", 0);
  EXPECT_EQ(doc.HitTest(450, 380).control.get(), sheet0.get());
  tab->SetPropInt("ActiveIndex", 5);
  EXPECT_EQ(doc.HitTest(410, 310).control.get(), tab.get());
}

// The expected names follow these rules. A trailing "_N" with N ≥ 1 counts up from N even when
// that name is free, as in Edit_3 giving Edit_4. A non-numeric or zero suffix gets "_1" appended.
// A base with no suffix gets digits starting from 1, skipping taken names such as Button1. An
// empty base becomes "New_1".
TEST_F(DocumentTree, NewNamesCountUpPastTakenOnes) {
  struct Case {
    const char* base;
    const char* name;
  };
  const Case cases[] = {
      {"Button", "Button2"},  // "Button1" is taken below
      {"Label_1", "Label_2"},
      {"Box_1", "Box_2"},
      {"Edit_3", "Edit_4"},
      {"Edit_x", "Edit_x_1"},
      {"Edit_0", "Edit_0_1"},
      {"", "New_1"},
      {"Edit", "Edit1"},
  };
  AddControl(form, "Button", "button", {}, "Button1");
  for (const Case& c : cases) EXPECT_STREQ(doc.NewControlName(c.base).c_str(), c.name) << c.base;

  CUIDoc empty;
  EXPECT_STREQ(empty.NewControlName("Form_1").c_str(), "Form_2") << "without a form nothing is checked";
  // Looks the name up under the given form, finding the label even though it sits inside the box.
  EXPECT_EQ(doc.FindControlByName("Label_1", form).get(), label.get());
}

// The expected attachments follow these rules. Names attach in the order written. Unknown names
// and extra spaces are skipped, and so are names of controls that are not styles, such as Label_1.
// A style already attached is not added again. A group expands to its members in order. A cycle
// such as both → loop → both stops instead of recursing.
TEST_F(DocumentTree, StylesAttachInOrderOnceAndGroupCyclesEnd) {
  xobject<VControlBase> red = AddControl(form, "FontStyle", "style", {}, "red");
  xobject<VControlBase> wide = AddControl(form, "MarginStyle", "style", {}, "wide");
  xobject<VControlBase> group = AddControl(form, "StyleGroup", "stylegroup", {}, "both");
  AddControl(group, "Member", "", {}, "wide");
  AddControl(group, "Member", "", {}, "red");
  AddControl(group, "Member", "", {}, "wide");
  AddControl(group, "Member", "", {}, "loop");
  xobject<VControlBase> loop = AddControl(form, "StyleGroup", "stylegroup", {}, "loop");
  AddControl(loop, "Member", "", {}, "both");

  struct Case {
    const char* styles;
    std::vector<VControlBase*> attached;
  };
  const Case cases[] = {
      {"red wide", {red.get(), wide.get()}},
      {"wide  nothing red", {wide.get(), red.get()}},
      {"both", {wide.get(), red.get()}},
      {"loop red", {wide.get(), red.get()}},
      {"Label_1", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    button->SetPropString("Style", c.styles);
    // Each call replaces the button's styles; the counts show they are not added to the previous
    // case's result.
    doc.ApplyStyles(button);
    ASSERT_EQ(button->GetStyleCount(), static_cast<int32_t>(c.attached.size())) << c.styles;
    for (size_t i = 0; i < c.attached.size(); ++i) EXPECT_EQ(button->GetStyleAt(i).get(), c.attached[i]) << c.styles;
  }
}

// Forty groups chained this way still resolve to the single style red, so a group reached a second
// time is expanded only once.
TEST_F(DocumentTree, GroupsNamingAGroupTwiceExpandItOnce) {
  // Each group names the next twice: expanding every mention would take 2^40 steps.
  xobject<VControlBase> red = AddControl(form, "FontStyle", "style", {}, "red");
  for (int i = 0; i < 40; ++i) {
    const sstring name = sstring::FromFormat("g%d", i);
    const sstring next = i == 39 ? sstring("red") : sstring::FromFormat("g%d", i + 1);
    xobject<VControlBase> group = AddControl(form, "StyleGroup", "stylegroup", {}, name.c_str());
    AddControl(group, "Member", "", {}, next.c_str());
    AddControl(group, "Member", "", {}, next.c_str());
  }
  button->SetPropString("Style", "g0");
  doc.ApplyStyles(button);
  ASSERT_EQ(button->GetStyleCount(), 1);
  EXPECT_EQ(button->GetStyleAt(0).get(), red.get());
}

// Of all the loaded controls, only the form and its direct non-style children get their Style
// attached: Style1 gets none and the nested Label gets none. Loading also leaves the image
// unresolved, so both the picture and ResolveImagePath return null.
TEST(DocumentLoad, StylesAttachToTheFormAndItsDirectChildrenOnly) {
  CUIDoc doc;
  doc.LoadFromText(
      "Form { drawstyle:form Style { Value:s } @ {"
      " Style1 { drawstyle:style Name { Value:s } }"
      " Box { drawstyle:box Style { Value:s } @ { Label { drawstyle:label Style { Value:s } } } }"
      " Image { drawstyle:image Path { Value:\"A.PNG\" } } } }");
  xobject<VControlBase> form = doc.GetForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->GetStyleCount(), 1);
  EXPECT_EQ(form->GetChildAt(0)->GetStyleCount(), 0) << "style controls get none";
  EXPECT_EQ(form->GetChildAt(1)->GetStyleCount(), 1);
  EXPECT_EQ(form->GetChildAt(1)->GetChildAt(0)->GetStyleCount(), 0) << "deeper controls keep none";
  auto* image = dynamic_cast<VControlImage*>(form->GetChildAt(2).get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetPicture(), nullptr) << "the image cache stays empty";
  EXPECT_EQ(doc.ResolveImagePath("a.png"), nullptr);
}

}  // namespace

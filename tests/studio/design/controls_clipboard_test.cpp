// Copy as "ControlsCopied" text and paste into the primary control's container,
// 10 pixels right and down, as one undo step; text from elsewhere changes nothing.
#include "design_fixtures.h"
#include "studio/design/controls_clipboard.h"

namespace {

class ClipboardTest : public DesignDocTest {
 protected:
  // The form holds a 300 x 300 layout at (100, 100), and the layout holds Label1 at (20, 30) with
  // caption "hello".
  void SetUp() override {
    form = MakeForm();
    layout = AddControl(form, "Layout", "layout", {100, 100, 300, 300}, "Layout1");
    label = AddLeaf(layout, "Label", "label", {20, 30, 80, 20}, "Label1");
    label->SetPropString("Caption", "hello");
  }

  // Copies the control alone and selects what is given as the paste target.
  sstring CopyOnly(const xobject<VControlBase>& control) {
    doc->ClearSelection();
    doc->SetSelected(control, true);
    return CopyControls(*doc);
  }

  xobject<VControlBase> form, layout, label;
};

// The copy is a ControlsCopied body with one child per selected control, named by its type and
// carrying its drawstyle. With nothing selected, the text is exactly an empty body.
TEST_F(ClipboardTest, CopyWritesOneControlsCopiedBodyInSelectionOrder) {
  const sstring text = CopyOnly(label);
  SConfig config;
  config.Parse(text);
  xobject<SConfig::SBody> copied = config.FindPath("ControlsCopied");
  ASSERT_TRUE(copied);
  ASSERT_EQ(copied->GetChildCount(), 1);
  EXPECT_EQ(copied->GetChild(0)->GetName(), "Label");
  EXPECT_EQ(copied->GetChild(0)->GetAttr("drawstyle"), "label");

  doc->ClearSelection();
  EXPECT_EQ(CopyControls(*doc), "ControlsCopied\n{\n}\n");
}

// The copy goes into the label's layout at (20 + 10, 30 + 10). It becomes the only selected
// control, and the paste is one step that marks the document modified.
TEST_F(ClipboardTest, PasteNextToTheCopiedControlAndSelectOnlyTheCopy) {
  const sstring text = CopyOnly(label);
  EXPECT_EQ(PasteControls(*doc, text), 1);
  ASSERT_EQ(layout->GetChildCount(), 2);
  xobject<VControlBase> copy = layout->GetChildAt(1);
  EXPECT_TRUE(SameRect(copy->GetPosition(), {30, 40, 80, 20}));
  EXPECT_EQ(copy->GetName(), "Label1");  // pasted names are kept
  EXPECT_EQ(copy->GetPropString("Caption"), "hello");
  EXPECT_TRUE(doc->IsSelected(copy.get()));
  EXPECT_FALSE(doc->IsSelected(label.get()));
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(doc->IsModified());
}

// The same two-control text is pasted while each case's control is primary. A container or
// container cell takes both copies. With no primary the form takes them. A row, a table or a tab
// pastes nothing and records no step.
TEST_F(ClipboardTest, PasteTargetsAndOneStepForAll) {
  AddLeaf(layout, "Button", "button", {0, 0, 40, 20}, "Button1");
  doc->ClearSelection();
  doc->SetSelected(label, true);
  doc->SetSelected(layout->GetChildAt(1), true);
  const sstring two = CopyControls(*doc);
  xobject<VControlBase> table = AddControl(form, "Table", "table", {500, 0, 100, 100});
  xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 0, 100, 50});
  xobject<VControlBase> cell = AddControl(row, "Cell", "cell", {0, 0, 100, 50});
  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {0, 500, 100, 100});

  struct Case {
    const char* name;
    xobject<VControlBase> primary;
    VControlBase* target;  // null: nothing pasted
  } cases[] = {
      {"a container takes the paste itself", layout, layout.get()},
      {"a cell that is a container", cell, cell.get()},
      {"no primary control: the form", {}, form.get()},
      {"a row takes nothing", row, nullptr},
      {"a table takes nothing", table, nullptr},
      {"a tab takes nothing", tab, nullptr},
  };
  for (const Case& c : cases) {
    doc->ClearSelection();
    if (c.primary) doc->SetSelected(c.primary, true);
    const int32_t before = c.target ? c.target->GetChildCount() : 0;
    const int32_t steps = UndoSteps();
    const int32_t pasted = PasteControls(*doc, two);
    if (!c.target) {
      EXPECT_EQ(pasted, 0) << c.name;
      EXPECT_EQ(UndoSteps(), steps) << c.name;
      continue;
    }
    EXPECT_EQ(pasted, 2) << c.name;
    EXPECT_EQ(c.target->GetChildCount(), before + 2) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    // The single step holds one record per pasted control.
    EXPECT_EQ(doc->GetUndoMgr()->GetUndoAt(UndoSteps() - 1)->records.GetCount(), 2) << c.name;
    EXPECT_EQ(doc->GetSelectionCount(), 2) << c.name;
  }
}

// The copy of the form carries its layout rather than a form. The layout is pasted into the
// selected layout at (100 + 10, 100 + 10), with its label, and the document keeps its one form.
TEST_F(ClipboardTest, CopiedFormBringsItsChildrenNotASecondForm) {
  const sstring text = CopyOnly(form);
  doc->ClearSelection();
  doc->SetSelected(layout, true);
  EXPECT_EQ(PasteControls(*doc, text), 1);
  ASSERT_EQ(layout->GetChildCount(), 2);
  xobject<VControlBase> copy = layout->GetChildAt(1);
  EXPECT_EQ(copy->GetType(), "Layout");
  EXPECT_EQ(copy->GetParent().get(), layout.get());
  EXPECT_TRUE(SameRect(copy->GetPosition(), {110, 110, 300, 300}));
  EXPECT_EQ(copy->GetChildCount(), 1);
  EXPECT_EQ(doc->GetForm().get(), form.get());
}

// With nothing selected, every paste goes to the form, and the count returned is the number of
// controls recovered from the text. Cut-short text still yields its Label and its unfinished
// Button. Stray braces before the body yield nothing, while garbage after a complete body keeps
// its one Label. Only a paste of at least one control adds a step.
TEST_F(ClipboardTest, ForeignOrDamagedTextPastesWhatIsRecovered) {
  struct Case {
    const char* name;
    const char* text;
    int32_t pasted;
  } cases[] = {
      {"empty clipboard", "", 0},
      {"text of another program", "hello world", 0},
      {"another body", "Other\n{\nLabel\n{\n}\n}\n", 0},
      {"an empty copy", "ControlsCopied\n{\n}\n", 0},
      {"cut short after one control", "ControlsCopied\n{\nLabel\n{\n  drawstyle:label\n}\nButton\n{\n", 2},
      {"stray closing braces first", "}}}ControlsCopied { Label { drawstyle:label } } {{{", 0},
      {"trailing garbage", "ControlsCopied { Label { drawstyle:label } } {{{", 1},
  };
  for (const Case& c : cases) {
    doc->ClearSelection();
    const int32_t steps = UndoSteps();
    const int32_t before = form->GetChildCount();
    EXPECT_EQ(PasteControls(*doc, c.text), c.pasted) << c.name;
    EXPECT_EQ(form->GetChildCount(), before + c.pasted) << c.name;
    EXPECT_EQ(UndoSteps(), steps + (c.pasted ? 1 : 0)) << c.name;
  }
}

}  // namespace

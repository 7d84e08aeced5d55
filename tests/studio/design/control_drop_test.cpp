// Drops of toolbox definitions: the form rule, tables, the parent under the point,
// sizes, names, and that a refusal leaves the document and its history alone.
#include "design_fixtures.h"

namespace {

using DropTest = DesignDocTest;

// Before any form exists, a Label is refused with kFormFirstMessage and no step is recorded. The
// first Form lands at the drop point as the document's form, in one step, and marks the document
// modified. A second Form is refused with kOnlyOneFormMessage, and both the form and the step
// count stay as they were.
TEST_F(DropTest, FormRuleDecidesTheFirstAndTheSecondForm) {
  DropOutcome label = Drop("Label", 10, 10);
  EXPECT_FALSE(label.dropped);
  EXPECT_STREQ(label.message, kFormFirstMessage);
  EXPECT_FALSE(doc->GetForm());
  EXPECT_EQ(UndoSteps(), 0);

  DropOutcome form = Drop("Form", 5, 7);
  ASSERT_TRUE(form.dropped);
  EXPECT_EQ(doc->GetForm().get(), form.control.get());
  EXPECT_EQ(form.control->GetPosition().left, 5);
  EXPECT_EQ(form.control->GetPosition().top, 7);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(doc->IsModified());

  DropOutcome second = Drop("Form", 50, 50);
  EXPECT_FALSE(second.dropped);
  EXPECT_STREQ(second.message, kOnlyOneFormMessage);
  EXPECT_EQ(doc->GetForm().get(), form.control.get());
  EXPECT_EQ(UndoSteps(), 1);
}

// The table is created with 3 rows of 3 cells of 20 x 20, which makes it 60 x 60 at the drop
// point. The whole tree counts as a single undo step.
TEST_F(DropTest, TableIsThreeByThreeCellsOfTwenty) {
  xobject<VControlBase> form = MakeForm();
  DropOutcome table = Drop("Table", 100, 40);
  ASSERT_TRUE(table.dropped);
  EXPECT_TRUE(SameRect(table.control->GetPosition(), {100, 40, 60, 60}));
  ASSERT_EQ(table.control->GetChildCount(), 3);
  for (int32_t r = 0; r < 3; ++r) {
    xobject<VControlBase> row = table.control->GetChildAt(r);
    EXPECT_EQ(row->GetType(), "Row");
    // Rows stack inside the table and cells sit side by side inside their row. For r = 2 the row
    // is {0, 40, 60, 20}, and cell c = 1 is {20, 0, 20, 20}.
    EXPECT_TRUE(SameRect(row->GetPosition(), {0, 20 * r, 60, 20}));
    ASSERT_EQ(row->GetChildCount(), 3);
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(row->GetChildAt(c)->GetType(), "Cell");
      EXPECT_TRUE(SameRect(row->GetChildAt(c)->GetPosition(), {20 * c, 0, 20, 20}));
    }
  }
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(DropTest, TableWithoutRowOrCellDefinitionIsRefused) {
  // Each pass builds a separate document whose definitions lack Row or Cell. The Table drop must
  // then fail silently, with a null message, and add neither a child nor an undo step.
  for (const char* missing : {"Row", "Cell"}) {
    xobject<ControlDefinitions> some(new ControlDefinitions);
    for (int32_t i = 0; i < definitions->GetCount(); ++i) {
      // Definitions are filtered by their type attribute, so only the one named by missing is left
      // out.
      if (definitions->GetAt(i)->GetAttr("type") != missing) some->AddDefinition(definitions->GetAt(i));
    }
    CUIDoc partial(some);
    partial.SetForm(MakeControl("Form", "form", {0, 0, 800, 600}));
    DropOutcome outcome = DropControl(partial, *some->FindDefinition("Table"), 10, 10);
    EXPECT_FALSE(outcome.dropped) << missing;
    EXPECT_EQ(outcome.message, nullptr);
    EXPECT_EQ(partial.GetForm()->GetChildCount(), 0);
    EXPECT_EQ(partial.GetUndoMgr()->GetUndoCount(), 0);
  }
}

// Parents that take nothing: each refusal is silent or carries its message, and
// never leaves a recorded step behind.
TEST_F(DropTest, ParentsThatTakeNothingRefuseWithoutAStep) {
  // The six targets sit 200 pixels apart, so each drop point (x 50, 250 or 450, y 50 or 250) falls
  // in the middle of one of them.
  xobject<VControlBase> form = MakeForm();
  AddControl(form, "Table", "table", {0, 0, 100, 100});                       // no rows: the table itself is hit
  xobject<VControlBase> table = AddControl(form, "Table", "table", {200, 0, 100, 100});
  AddControl(table, "Row", "row", {0, 0, 100, 100});                          // no cells: the row is hit
  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {400, 0, 100, 100});
  // With a strip 20 high, y 50 falls on the tab's body, and the tab holds no sheet.
  tab->SetPropInt("ButtonHeight", 20);
  xobject<VControlBase> looseTable = AddControl(form, "Table", "table", {0, 200, 100, 100});
  xobject<VControlBase> looseRow = AddControl(looseTable, "Row", "row", {0, 0, 100, 100});
  AddLeaf(looseRow, "Label", "label", {0, 0, 100, 100});                    // a label straight inside a row
  xobject<VControlBase> looseTab = AddControl(form, "Tab", "tab", {200, 200, 100, 100});
  AddLeaf(looseTab, "Label", "label", {0, 0, 100, 100});                    // a label straight inside a tab
  xobject<VControlBase> group = AddControl(form, "StyleGroup", "stylegroup", {400, 200, 100, 100});

  struct Case {
    const char* name;
    const char* type;
    int32_t x, y;
    const char* message;
  } cases[] = {
      {"onto a table", "Label", 50, 50, nullptr},
      {"onto a row", "Label", 250, 50, nullptr},
      {"a label onto a tab", "Label", 450, 50, nullptr},
      {"a label whose container is a row", "Label", 50, 250, nullptr},
      {"a label whose container is a tab", "Label", 250, 250, nullptr},
      {"a label onto a style group", "Label", 450, 250, kStyleGroupMessage},
  };
  // The count is taken after setup, so a drop that reached the form would show up in the last
  // checks.
  const int32_t children = form->GetChildCount();
  for (const Case& c : cases) {
    DropOutcome outcome = Drop(c.type, c.x, c.y);
    EXPECT_FALSE(outcome.dropped) << c.name;
    // A null message is compared as "", which lets STREQ check a silent refusal as well.
    EXPECT_STREQ(outcome.message ? outcome.message : "", c.message ? c.message : "") << c.name;
    EXPECT_EQ(UndoSteps(), 0) << c.name;
  }
  EXPECT_EQ(form->GetChildCount(), children);
  EXPECT_EQ(tab->GetChildCount(), 0);
  EXPECT_EQ(looseRow->GetChildCount(), 1);
  EXPECT_EQ(looseTab->GetChildCount(), 1);
  EXPECT_EQ(group->GetChildCount(), 0);
  EXPECT_FALSE(doc->IsModified());
}

// All cases run on one document, so each successful drop adds one step, and earlier drops remain
// beneath later points. The Button inside the layout is a leaf, so a drop on it goes to the
// layout. A style dropped on the layout goes to the form instead.
TEST_F(DropTest, ParentFollowsTheControlUnderThePoint) {
  xobject<VControlBase> form = MakeForm();
  xobject<VControlBase> layout = AddControl(form, "Layout", "layout", {100, 100, 200, 200});
  xobject<VControlBase> button = AddLeaf(layout, "Button", "button", {10, 10, 50, 20});
  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {400, 0, 300, 200});
  tab->SetPropInt("ButtonHeight", 24);
  xobject<VControlBase> sheet = AddControl(tab, "TabSheet", "tabsheet", {0, 24, 300, 176});
  xobject<VControlBase> group = AddControl(form, "StyleGroup", "stylegroup", {0, 400, 100, 100});
  xobject<VControlBase> table = AddControl(form, "Table", "table", {300, 300, 100, 100});
  xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 0, 100, 100});
  xobject<VControlBase> cell = AddControl(row, "Cell", "cell", {0, 0, 100, 100});

  struct Case {
    const char* name;
    const char* type;
    int32_t x, y;
    VControlBase* parent;
  } cases[] = {
      {"empty surface", "Label", 700, 500, form.get()},
      {"a container", "Label", 150, 150, layout.get()},
      {"a control inside a container", "Label", 115, 115, layout.get()},
      {"a cell that is a container", "Label", 350, 350, cell.get()},
      {"a sheet onto the tab's strip", "TabSheet", 450, 5, tab.get()},
      {"a sheet onto a sheet", "TabSheet", 450, 100, tab.get()},
      {"a style onto a style group", "MarginStyle", 50, 450, group.get()},
      {"a style onto a layout", "MarginStyle", 150, 150, form.get()},
  };
  for (const Case& c : cases) {
    DropOutcome outcome = Drop(c.type, c.x, c.y);
    ASSERT_TRUE(outcome.dropped) << c.name;
    EXPECT_EQ(outcome.control->GetParent().get(), c.parent) << c.name;
    // Checking IndexOfChild as well as GetParent shows that both sides of the link were set.
    EXPECT_GE(c.parent->IndexOfChild(outcome.control.get()), 0) << c.name;
  }
  EXPECT_EQ(UndoSteps(), static_cast<int32_t>(std::size(cases)));
  (void)button;
  (void)sheet;
}

// The drop at (130, 150) lies inside the layout at (100, 100), so the Label is placed at (30, 50),
// with its default 80 x 20. A TabSheet dropped on the tab's strip fills the tab below it: y 24,
// 300 wide, and 200 - 24 = 176 high.
TEST_F(DropTest, PositionIsRelativeAndSheetsFillTheTab) {
  xobject<VControlBase> form = MakeForm();
  xobject<VControlBase> layout = AddControl(form, "Layout", "layout", {100, 100, 200, 200});
  DropOutcome label = Drop("Label", 130, 150);
  ASSERT_TRUE(label.dropped);
  EXPECT_TRUE(SameRect(label.control->GetPosition(), {30, 50, 80, 20}));

  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {400, 0, 300, 200});
  tab->SetPropInt("ButtonHeight", 24);
  DropOutcome sheet = Drop("TabSheet", 420, 10);
  ASSERT_TRUE(sheet.dropped);
  EXPECT_TRUE(SameRect(sheet.control->GetPosition(), {0, 24, 300, 176}));
  (void)layout;
}

// The definition parsed here has a default Position of 4 x 3, and both sides are raised to 10.
TEST_F(DropTest, SmallDefaultsGrowToTenAndNameIsAlsoTheCaption) {
  MakeForm();
  SConfig config;
  config.Parse(
      "control { type:Tiny drawstyle:label iscontainer:0 designable:1 props { p { name:Position props {"
      " q { name:Width type:int default:4 } q { name:Height type:int default:3 } } } } }");
  DropOutcome tiny = DropControl(*doc, *config.GetRoot(), 10, 10);
  ASSERT_TRUE(tiny.dropped);
  EXPECT_EQ(tiny.control->GetPosition().width, 10);
  EXPECT_EQ(tiny.control->GetPosition().height, 10);

  // Taken before the drop, this is the name the drop then assigns. The drop uses it for both Name
  // and Caption. The following drop gets a different name, which again becomes its caption.
  const sstring expected = doc->NewControlName("Label");
  DropOutcome label = Drop("Label", 200, 200);
  ASSERT_TRUE(label.dropped);
  EXPECT_EQ(label.control->GetPropString("Name"), expected);
  EXPECT_EQ(label.control->GetPropString("Caption"), expected);
  DropOutcome next = Drop("Label", 300, 300);
  EXPECT_NE(next.control->GetPropString("Name"), expected);
  EXPECT_EQ(next.control->GetPropString("Caption"), next.control->GetPropString("Name"));
}

}  // namespace

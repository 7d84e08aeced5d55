// The design view's mouse, command and key rules, driven without a window.
#include "studio/design/design_controller.h"

#include <string>

#include "design_fixtures.h"
#include "platform/trace.h"
#include "studio/design/command_ids.h"

namespace {

class ControllerTest : public DesignDocTest {
 protected:
  void SetUp() override {
    form = MakeForm();
    // Three 80 x 20 leaves: A and B side by side at y 100, and C below A at y 300.
    a = AddLeaf(form, "Label", "label", {100, 100, 80, 20}, "A");
    b = AddLeaf(form, "Button", "button", {300, 100, 80, 20}, "B");
    c = AddLeaf(form, "Label", "label", {100, 300, 80, 20}, "C");
  }

  // left = false gives a release or a plain hover.
  MouseInput At(int32_t x, int32_t y, bool left = true) {
    MouseInput input;
    input.x = x;
    input.y = y;
    input.leftDown = left;
    return input;
  }

  // Press, move and release with the left button.
  void Drag(int32_t x, int32_t y, int32_t toX, int32_t toY, bool ctrl = false) {
    MouseInput press = At(x, y);
    press.ctrl = ctrl;
    controller.OnLeftDown(press);
    controller.OnMouseMove(At(toX, toY));
    controller.OnLeftUp(At(toX, toY, false));
  }

  xobject<VControlBase> form, a, b, c;
  RecordingHost host;
  // It is declared after host, so host is already built when the controller takes it.
  DesignController controller{*doc, host};
};

// A move of at most one pixel on each axis is a click: the control and the history stay as they
// were. Two pixels on either axis move A by exactly the offset, in one step. Each release resets
// the press and current points to -1.
TEST_F(ControllerTest, OnePixelIsAClickTwoPixelsMove) {
  struct Case {
    int32_t dx, dy;
    bool moves;
  } cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, false}, {-1, -1, false}, {1, -1, false},
               {2, 0, true},  {0, 2, true},  {-2, 1, true}, {1, -2, true}};
  // Far from the others, so no guide pulls the moved control.
  b->SetPosition(600, 500, 80, 20);
  c->SetPosition(700, 400, 80, 20);
  for (const Case& k : cases) {
    // A is put back each pass, so every offset starts from (100, 100).
    a->SetPosition(100, 100, 80, 20);
    const int32_t steps = UndoSteps();
    Drag(110, 110, 110 + k.dx, 110 + k.dy);
    const VRect expected = k.moves ? VRect{100 + k.dx, 100 + k.dy, 80, 20} : VRect{100, 100, 80, 20};
    EXPECT_TRUE(SameRect(a->GetPosition(), expected)) << k.dx << "," << k.dy;
    EXPECT_EQ(UndoSteps(), steps + (k.moves ? 1 : 0)) << k.dx << "," << k.dy;
    EXPECT_EQ(doc->GetPressPoint().x, -1);
    EXPECT_EQ(doc->GetCurrentPoint().y, -1);
  }
}

// Clicking A and then Ctrl-clicking B selects both. Dragging B by (10, 5) moves both the same way,
// in a single step with one geometry record each, and the host is told of the change.
TEST_F(ControllerTest, MoveRecordsEverySelectedControlInOneStep) {
  controller.OnLeftDown(At(110, 110));
  controller.OnLeftUp(At(110, 110, false));
  MouseInput add = At(310, 110);
  add.ctrl = true;
  controller.OnLeftDown(add);
  controller.OnLeftUp(At(310, 110, false));
  ASSERT_EQ(doc->GetSelectionCount(), 2);
  Drag(310, 110, 320, 115);
  EXPECT_TRUE(SameRect(a->GetPosition(), {110, 105, 80, 20}));
  EXPECT_TRUE(SameRect(b->GetPosition(), {310, 105, 80, 20}));
  xobject<UndoInfo> step = doc->GetUndoMgr()->GetUndoAt(UndoSteps() - 1);
  ASSERT_EQ(step->records.GetCount(), 2);
  EXPECT_EQ(step->records[0]->kind, UndoData::kGeometry);
  EXPECT_GT(host.modified, 0);
}

// A plain press on a control that is already selected keeps both selected and makes it primary,
// shown in the grid. A Ctrl press removes it and leaves B.
TEST_F(ControllerTest, CtrlPressOnASelectedControlDeselectsIt) {
  doc->SetSelected(a, true);
  doc->SetSelected(b, true);
  controller.OnLeftDown(At(110, 110));  // without Ctrl: only becomes primary
  controller.OnLeftUp(At(110, 110, false));
  EXPECT_EQ(doc->GetSelectionCount(), 2);
  EXPECT_EQ(doc->GetPrimary().get(), a.get());
  EXPECT_EQ(host.shown.get(), a.get());

  MouseInput press = At(110, 110);
  press.ctrl = true;
  controller.OnLeftDown(press);
  controller.OnLeftUp(At(110, 110, false));
  EXPECT_FALSE(doc->IsSelected(a.get()));
  EXPECT_TRUE(doc->IsSelected(b.get()));
}

// A press on the empty surface clears the selection and the grid and starts a band, and releasing
// in place selects nothing. The band from (850, 250) to (50, 50) takes A and B, which end at y
// 120, but not C at y 300, and it moves nothing.
TEST_F(ControllerTest, BandFromEmptySurface) {
  // The form ends at 800 x 600: beyond it lies empty surface.
  doc->SetSelected(a, true);
  host.shown = a;
  controller.OnLeftDown(At(850, 50));
  EXPECT_EQ(doc->GetSelectionCount(), 0);
  EXPECT_TRUE(doc->IsButtonDown());
  EXPECT_FALSE(host.shown);
  controller.OnLeftUp(At(850, 50, false));  // released where pressed
  EXPECT_EQ(doc->GetSelectionCount(), 0);
  EXPECT_FALSE(doc->IsButtonDown());

  controller.OnLeftDown(At(850, 250));
  controller.OnMouseMove(At(50, 50));  // right to left, bottom to top
  controller.OnLeftUp(At(50, 50, false));
  EXPECT_TRUE(doc->IsSelected(a.get()));
  EXPECT_TRUE(doc->IsSelected(b.get()));
  EXPECT_FALSE(doc->IsSelected(c.get()));
  EXPECT_TRUE(SameRect(a->GetPosition(), {100, 100, 80, 20}));
  // The grid follows what the band selected.
  ASSERT_TRUE(doc->GetPrimary());
  EXPECT_EQ(host.shown.get(), doc->GetPrimary().get());
}

// With Shift held, a press on C starts a band instead of a drag, and the shift release is
// recognised by its trace line. The band runs from x 110, so A, which starts at x 100, is not
// taken. B lies within it.
TEST_F(ControllerTest, ShiftStartsABandOverAControl) {
  std::string traced;
  platform::SetTraceSink([&](const std::string& line) { traced += line; });
  MouseInput press = At(110, 310);
  press.shift = true;
  controller.OnLeftDown(press);
  EXPECT_TRUE(doc->IsButtonDown());
  controller.OnMouseMove(At(400, 90));
  MouseInput release = At(400, 90, false);
  release.shift = true;
  controller.OnLeftUp(release);
  // The sink is cleared before the checks, while traced still exists.
  platform::SetTraceSink(nullptr);
  EXPECT_NE(traced.find(kShiftMouseUpTrace), std::string::npos);
  EXPECT_TRUE(SameRect(c->GetPosition(), {100, 300, 80, 20}));  // a band never moves
  EXPECT_FALSE(doc->IsSelected(c.get()));                        // the band began inside it
  EXPECT_TRUE(doc->IsSelected(b.get()));
  EXPECT_FALSE(doc->IsSelected(a.get()));
}

// What a document closing under the pointer does: a drag or a band under way ends where it
// started, and a release that follows finds nothing to apply.
TEST_F(ControllerTest, ACancelledGestureAppliesNothing) {
  // True if any of the four guides is set.
  auto anyGuide = [this] {
    for (int guide = 0; guide < 4; ++guide) {
      if (doc->IsGuideSet(CUIDoc::Guide(guide))) return true;
    }
    return false;
  };
  // Close to C's left edge, so a guide shows while the drag is under way.
  controller.OnLeftDown(At(110, 110));
  controller.OnMouseMove(At(112, 160));
  EXPECT_TRUE(anyGuide());
  // Cancelling clears the guides, and the release that follows leaves A where it was, with no step
  // and no modified notice.
  controller.CancelGesture();
  EXPECT_FALSE(anyGuide());
  controller.OnLeftUp(At(112, 160, false));
  EXPECT_TRUE(SameRect(a->GetPosition(), {100, 100, 80, 20}));
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(host.modified, 0);

  // A band that is cancelled releases the button, and the later release selects nothing.
  controller.OnLeftDown(At(850, 250));
  controller.OnMouseMove(At(50, 50));
  controller.CancelGesture();
  EXPECT_FALSE(doc->IsButtonDown());
  controller.OnLeftUp(At(50, 50, false));
  EXPECT_EQ(doc->GetSelectionCount(), 0);
  EXPECT_EQ(doc->GetPressPoint().x, -1);
}

TEST_F(ControllerTest, LockedDragKeepsRectanglesButStillSelects) {
  // The lock command switches on and shows as checked. A drag then only selects A, with no move
  // and no step. A band still replaces the selection: from y 250 to 350 it takes C and drops A.
  ASSERT_TRUE(controller.RunCommand(cmd::kLockControls));
  EXPECT_TRUE(controller.IsCommandChecked(cmd::kLockControls));
  Drag(110, 110, 150, 150);
  EXPECT_TRUE(SameRect(a->GetPosition(), {100, 100, 80, 20}));
  EXPECT_TRUE(doc->IsSelected(a.get()));
  EXPECT_EQ(UndoSteps(), 0);
  controller.OnLeftDown(At(850, 250));
  controller.OnMouseMove(At(50, 350));
  controller.OnLeftUp(At(50, 350, false));
  EXPECT_TRUE(doc->IsSelected(c.get()));
  EXPECT_FALSE(doc->IsSelected(a.get()));
}

TEST_F(ControllerTest, HitCodesChooseTheCursor) {
  // Codes 0, 1 and 10 give the arrow. Codes 2 to 9 give four cursors in turn, so codes four apart
  // share one: 2 and 6, 3 and 7, 4 and 8, 5 and 9.
  const DesignCursor expected[] = {DesignCursor::kArrow,    DesignCursor::kArrow,    DesignCursor::kSizeNWSE,
                                   DesignCursor::kSizeNS,   DesignCursor::kSizeNESW, DesignCursor::kSizeWE,
                                   DesignCursor::kSizeNWSE, DesignCursor::kSizeNS,   DesignCursor::kSizeNESW,
                                   DesignCursor::kSizeWE,   DesignCursor::kArrow};
  for (int32_t code = 0; code <= 10; ++code) EXPECT_EQ(CursorForHit(code), expected[code]) << code;

  doc->SetSelected(a, true);
  // (182, 122) is just past A's corner at (180, 120), which hits code 6.
  controller.OnMouseMove(At(182, 122, false));  // the bottom-right handle
  EXPECT_EQ(host.cursor, DesignCursor::kSizeNWSE);
  EXPECT_EQ(doc->GetHover().code, 6);
  // While a resize runs the hover stays frozen on the handle.
  controller.OnLeftDown(At(182, 122));
  controller.OnMouseMove(At(220, 160));
  EXPECT_EQ(doc->GetHover().code, 6);
  controller.OnLeftUp(At(220, 160, false));
  EXPECT_TRUE(SameRect(a->GetPosition(), {100, 100, 118, 58}));
}

TEST_F(ControllerTest, TabStripPicksTheActivePage) {
  // The strip is 300 wide with three sheets, so each page owns 100 pixels: dx 0..100 picks page 0,
  // 101..200 page 1, and 201..300 page 2. A click at dy 24 is still on the strip. The dy 25 case
  // relies on the page 2 left by the case before it.
  xobject<VControlBase> tab = AddControl(form, "Tab", "tab", {500, 300, 300, 200});
  tab->SetPropInt("ButtonHeight", 24);
  for (int i = 0; i < 3; ++i) AddControl(tab, "TabSheet", "tabsheet", {0, 24, 300, 176});
  struct Case {
    int32_t dx, dy, active;
  } cases[] = {{0, 0, 0},     {100, 10, 0},  {101, 10, 1}, {200, 24, 1},
               {201, 5, 2},   {300, 5, 2},   {150, 25, 2} /* below the strip: unchanged */};
  for (const Case& k : cases) {
    controller.OnLeftDown(At(500 + k.dx, 300 + k.dy));
    controller.OnLeftUp(At(500 + k.dx, 300 + k.dy, false));
    EXPECT_EQ(tab->GetPropInt("ActiveIndex"), k.active) << k.dx << "," << k.dy;
  }
}

// The cases run in order on the form's children A, B, C, each starting where the last one left A.
// At either end the command still runs but sends no modified notice. With nothing selected
// kOrderForward is disabled, and with the form selected kOrderLast changes nothing.
TEST_F(ControllerTest, CreationOrderStopsAtTheEnds) {
  struct Case {
    const char* name;
    xobject<VControlBase> primary;
    int32_t id;
    int32_t index;  // where the primary ends up
    bool modified;
  } cases[] = {
      {"forward from the first place", a, cmd::kOrderForward, 0, false},
      {"back from the last place", c, cmd::kOrderBack, 2, false},
      {"back one place", a, cmd::kOrderBack, 1, true},
      {"forward one place", a, cmd::kOrderForward, 0, true},
      {"to the end", a, cmd::kOrderLast, 2, true},
      {"to the end again", a, cmd::kOrderLast, 2, false},
      {"to the front", a, cmd::kOrderFirst, 0, true},
  };
  for (const Case& k : cases) {
    doc->ClearSelection();
    doc->SetSelected(k.primary, true);
    const int before = host.modified;
    EXPECT_TRUE(controller.RunCommand(k.id)) << k.name;
    EXPECT_EQ(form->IndexOfChild(k.primary.get()), k.index) << k.name;
    EXPECT_EQ(host.modified > before, k.modified) << k.name;
  }
  doc->ClearSelection();
  EXPECT_FALSE(controller.IsCommandEnabled(cmd::kOrderForward));
  doc->SetSelected(form, true);
  const int before = host.modified;
  controller.RunCommand(cmd::kOrderLast);  // the form has no place to move to
  EXPECT_EQ(host.modified, before);
}

TEST_F(ControllerTest, DoubleClickOpensCodeByType) {
  struct Case {
    const char* type;
    const char* path;
  } cases[] = {{"Label", ""},      {"Button", "Events/OnClick"}, {"Form", "Events/OnLoad"},
               {"Html", "Code"},   {"JavaScript", "Code"},       {"Vyrkel", "Code"},
               {"button", ""}};
  // The host's code fields are reset each pass, so a value from the previous type cannot pass. An
  // empty path also means no control is handed over, and lowercase "button" gets nothing.
  for (const Case& k : cases) {
    host.codePath.clear();
    host.codeControl.Reset();
    xobject<VControlBase> control = AddLeaf(form, k.type, "label", {0, 0, 10, 10});
    doc->ClearSelection();
    doc->SetSelected(control, true);
    controller.OnDoubleClick();
    EXPECT_EQ(host.codePath, k.path) << k.type;
    EXPECT_EQ(host.codeControl.get(), *k.path ? control.get() : nullptr) << k.type;
  }
}

TEST_F(ControllerTest, DeleteAsksOncePerPressAndKeepsTableCells) {
  // Each press asks one question. When it is declined, A and the history stay as they were.
  doc->SetSelected(a, true);
  host.answer = false;
  controller.OnDeleteKeyUp();
  EXPECT_EQ(host.questions, std::vector<std::string>{kConfirmDeleteKeyQuestion});
  EXPECT_EQ(form->IndexOfChild(a.get()), 0);
  EXPECT_EQ(UndoSteps(), 0);

  xobject<VControlBase> table = AddControl(form, "Table", "table", {500, 0, 100, 100});
  xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 0, 100, 50});
  xobject<VControlBase> cell = AddControl(row, "Cell", "cell", {0, 0, 100, 50});
  // A is still selected alongside the cell. Agreeing deletes A but keeps the cell in its row, in
  // one step of two records that leaves nothing selected.
  doc->SetSelected(cell, true);
  host.answer = true;
  controller.OnDeleteKeyUp();
  EXPECT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(form->IndexOfChild(a.get()), -1);
  EXPECT_EQ(row->IndexOfChild(cell.get()), 0);
  ASSERT_EQ(UndoSteps(), 1);
  EXPECT_EQ(doc->GetUndoMgr()->GetUndoAt(0)->records.GetCount(), 2);
  EXPECT_EQ(doc->GetUndoMgr()->GetUndoAt(0)->records[0]->kind, UndoData::kDeleted);
  EXPECT_EQ(doc->GetSelectionCount(), 0);
  EXPECT_TRUE(doc->IsModified());

  // With nothing selected, the press asks no question.
  controller.OnDeleteKeyUp();  // nothing selected: nothing to ask
  EXPECT_EQ(host.questions.size(), 2u);
}

TEST_F(ControllerTest, TableRowAndColumnDeletionAsk) {
  // The first cell of a 2 x 2 table is selected. Commands 32931 and 32932 each ask their question,
  // and declining keeps both rows. Agreeing to 32931 removes a row, empties the selection and the
  // grid, and leaves 32931 disabled.
  xobject<VControlBase> table = AddControl(form, "Table", "table", {500, 0, 100, 100});
  for (int r = 0; r < 2; ++r) {
    xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 50 * r, 100, 50});
    for (int k = 0; k < 2; ++k) AddControl(row, "Cell", "cell", {50 * k, 0, 50, 50});
  }
  xobject<VControlBase> cell = table->GetChildAt(0)->GetChildAt(0);
  doc->SetSelected(cell, true);
  host.answer = false;
  EXPECT_TRUE(controller.RunCommand(32931));
  EXPECT_TRUE(controller.RunCommand(32932));
  EXPECT_EQ(host.questions, (std::vector<std::string>{kConfirmDeleteRowQuestion, kConfirmDeleteColumnQuestion}));
  EXPECT_EQ(table->GetChildCount(), 2);
  host.answer = true;
  host.shown = cell;
  EXPECT_TRUE(controller.RunCommand(32931));
  EXPECT_EQ(table->GetChildCount(), 1);
  EXPECT_EQ(doc->GetSelectionCount(), 0);
  EXPECT_FALSE(host.shown) << "the grid still shows a cell of the deleted row";
  EXPECT_FALSE(controller.IsCommandEnabled(32931));
}

TEST_F(ControllerTest, CommandsEnabledBySelection) {
  struct Case {
    int32_t id;
    int selected;  // 0, 1 or 2 controls
    bool enabled;
  } cases[] = {{32870, 1, false}, {32870, 2, true},     {32881, 2, true},          {cmd::kOrderFirst, 0, false},
               {cmd::kOrderFirst, 1, true}, {cmd::kDelete, 0, false}, {cmd::kCopy, 1, true},
               {cmd::kPaste, 0, true},      {cmd::kLockControls, 0, true}, {32929, 1, false},
               {32927, 1, false},           {32871, 2, false}};
  for (const Case& k : cases) {
    doc->ClearSelection();
    // A is selected for one control, A and B for two.
    if (k.selected > 0) doc->SetSelected(a, true);
    if (k.selected > 1) doc->SetSelected(b, true);
    EXPECT_EQ(controller.IsCommandEnabled(k.id), k.enabled) << k.id << " with " << k.selected;
  }
}

TEST_F(ControllerTest, CutCopiesThenDeletesWithoutAsking) {
  // Cut puts ControlsCopied text on the host's clipboard and removes A without asking. The paste
  // then goes to the form at A's place plus 10, after B and C.
  doc->SetSelected(a, true);
  ASSERT_TRUE(controller.RunCommand(cmd::kCut));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(form->IndexOfChild(a.get()), -1);
  EXPECT_NE(host.clipboard.find("ControlsCopied"), std::string::npos);
  ASSERT_TRUE(controller.RunCommand(cmd::kPaste));
  ASSERT_EQ(form->GetChildCount(), 3);
  EXPECT_TRUE(SameRect(form->GetChildAt(2)->GetPosition(), {110, 110, 80, 20}));

  // Pasted beside its original, the copy is what the grid shows.
  doc->ClearSelection();
  doc->SetSelected(b, true);
  host.shown = b;
  ASSERT_TRUE(controller.RunCommand(cmd::kCopy));
  const int modified = host.modified;
  ASSERT_TRUE(controller.RunCommand(cmd::kPaste));
  ASSERT_EQ(form->GetChildCount(), 4);
  EXPECT_EQ(host.shown.get(), form->GetChildAt(3).get());
  EXPECT_EQ(host.modified, modified + 1);
  EXPECT_EQ(doc->GetPrimary().get(), form->GetChildAt(3).get());
}

TEST_F(ControllerTest, EscapeSelectsTheParent) {
  // Selecting the parent replaces the selected label with its layout, which becomes primary and
  // shown.
  xobject<VControlBase> layout = AddControl(form, "Layout", "layout", {500, 500, 100, 100});
  xobject<VControlBase> inner = AddLeaf(layout, "Label", "label", {10, 10, 20, 20});
  doc->SetSelected(inner, true);
  ASSERT_TRUE(controller.RunCommand(cmd::kSelectParent));
  EXPECT_EQ(doc->GetPrimary().get(), layout.get());
  EXPECT_FALSE(doc->IsSelected(inner.get()));
  EXPECT_EQ(host.shown.get(), layout.get());
}

}  // namespace

/*
 * These tests cover CUIDoc's editing commands on a form at the origin: alignment and sizing
 * against the primary control, even spacing, the capped undo history, drag handles, snap guides
 * and rubber-band selection. The Commands fixture builds the 1000 x 1000 form in SetUp. Add places
 * boxes directly on the form, Select replaces the selection and sets the primary, and LastStep
 * reads the newest undo step. The Guides fixture adds a fixed neighbour and a hovered moving box.
 * Its DragTo always presses at (300, 300) before tracking, so the pointer delta is the target
 * point minus (300, 300).
 */
#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace {

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeControl("Form", "form", {0, 0, 1000, 1000});
    doc.SetForm(form);
  }
  // The form sits at (0, 0), so a box added here has the same absolute and relative rect.
  xobject<VControlBase> Add(VRect position) { return AddControl(form, "Box", "box", position); }
  void Select(std::initializer_list<xobject<VControlBase>> controls, const xobject<VControlBase>& primary) {
    // Clearing first keeps controls selected by an earlier loop iteration out of the new
    // selection.
    doc.ClearSelection();
    for (const xobject<VControlBase>& control : controls) doc.SetSelected(control, true);
    doc.SetPrimary(primary);
  }
  xobject<UndoInfo> LastStep() {
    xobject<UndoMgr> undo = doc.GetUndoMgr();
    return undo->GetUndoAt(undo->GetUndoCount() - 1);
  }

  CUIDoc doc;
  xobject<VControlBase> form;
};

// Each expected value is traced from the primary {10, 20, 100, 60} with integer halves. The
// vertical centre line is x = 10 + 100/2 = 60, so the left edge is 60 - 31/2 = 45. The right edge
// is 10 + 100 - 31 = 79. The horizontal centre is 20 + 60/2 = 50, giving 50 - 11/2 = 45. The
// bottom edge is 20 + 60 - 11 = 69.
TEST_F(Commands, AlignmentAndSizingAgainstThePrimary) {
  struct Case {
    const char* label;
    void (CUIDoc::*command)();
    VRect moved;
  };
  // Primary {10, 20, 100, 60}; the other control {200, 300, 31, 11}.
  const Case cases[] = {
      {"left", &CUIDoc::AlignLeft, {10, 300, 31, 11}},
      {"centres on a vertical line", &CUIDoc::AlignCentersVertical, {45, 300, 31, 11}},
      {"right", &CUIDoc::AlignRight, {79, 300, 31, 11}},
      {"top", &CUIDoc::AlignTop, {200, 20, 31, 11}},
      {"centres on a horizontal line", &CUIDoc::AlignCentersHorizontal, {200, 45, 31, 11}},
      {"bottom", &CUIDoc::AlignBottom, {200, 69, 31, 11}},
      {"same width", &CUIDoc::MakeSameWidth, {200, 300, 100, 11}},
      {"same height", &CUIDoc::MakeSameHeight, {200, 300, 31, 60}},
      {"same size", &CUIDoc::MakeSameSize, {200, 300, 100, 60}},
  };
  for (const Case& c : cases) {
    // Each case adds a fresh pair, so boxes from earlier cases stay on the form but are left
    // unselected.
    xobject<VControlBase> primary = Add({10, 20, 100, 60});
    xobject<VControlBase> other = Add({200, 300, 31, 11});
    Select({primary, other}, primary);
    // Clearing the flag first lets IsModified prove that the command itself marked the document.
    doc.SetModified(false);
    (doc.*c.command)();
    EXPECT_TRUE(SameRect(other->GetPosition(), c.moved)) << c.label;
    EXPECT_TRUE(SameRect(primary->GetPosition(), {10, 20, 100, 60})) << c.label;
    EXPECT_TRUE(doc.IsModified()) << c.label;
    xobject<UndoInfo> step = LastStep();
    // Only the moved control is recorded. The primary keeps its rect and gets no record.
    ASSERT_EQ(step->records.GetCount(), 1) << c.label;
    const UndoData* record = step->records[0];
    EXPECT_EQ(record->kind, UndoData::kGeometry);
    EXPECT_EQ(record->control.get(), other.get());
    EXPECT_TRUE(SameRect(record->oldRect, {200, 300, 31, 11})) << c.label;
    EXPECT_TRUE(SameRect(record->newRect, c.moved)) << c.label;
  }
}

// With only the primary selected, alignment still pushes an undo step, with no records, and marks
// the document modified. With no primary at all, nothing is pushed.
TEST_F(Commands, AlignmentWithOnlyThePrimaryRecordsAnEmptyStep) {
  xobject<VControlBase> only = Add({1, 2, 3, 4});
  Select({only}, only);
  doc.AlignLeft();
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 1);
  EXPECT_EQ(LastStep()->records.GetCount(), 0);
  EXPECT_TRUE(doc.IsModified());

  CUIDoc none;
  none.AlignLeft();
  EXPECT_EQ(none.GetUndoMgr()->GetUndoCount(), 0) << "no primary: nothing";
}

// Spacing sorts by position, not by selection order, and keeps only the first control fixed. Here
// the span is 0 to 250 and the widths total 150, which leaves 100. Dividing by the number of
// controls (3, not by the 2 gaps) gives 33. So second moves to 0 + 50 + 33 = 83, and third moves
// to 83 + 50 + 33 = 166. That makes two records.
TEST_F(Commands, SpacingDividesByTheNumberOfControls) {
  xobject<VControlBase> third = Add({200, 0, 50, 10});
  xobject<VControlBase> first = Add({0, 5, 50, 10});
  xobject<VControlBase> second = Add({100, 9, 50, 10});
  Select({third, first, second}, third);
  doc.SpaceEvenlyHorizontal();
  EXPECT_TRUE(SameRect(first->GetPosition(), {0, 5, 50, 10}));
  EXPECT_TRUE(SameRect(second->GetPosition(), {83, 9, 50, 10}));
  EXPECT_TRUE(SameRect(third->GetPosition(), {166, 0, 50, 10}));
  EXPECT_EQ(LastStep()->records.GetCount(), 2);

  xobject<VControlBase> low = Add({0, 200, 10, 50});
  xobject<VControlBase> high = Add({0, 0, 10, 50});
  xobject<VControlBase> mid = Add({0, 100, 10, 50});
  Select({low, high, mid}, low);
  doc.SpaceEvenlyVertical();
  // This is the same arithmetic on the vertical axis: the span is 0 to 250 and the heights total
  // 150, so the gap is 33.
  EXPECT_EQ(mid->GetPosition().top, 83);
  EXPECT_EQ(low->GetPosition().top, 166);

  const int32_t steps = doc.GetUndoMgr()->GetUndoCount();
  Select({low}, low);
  doc.SetModified(false);
  // With a single control, spacing records no step and leaves the modified flag clear. This
  // differs from alignment with a single control, which still records a step.
  doc.SpaceEvenlyHorizontal();
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), steps) << "one control: nothing recorded";
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(Commands, SpacingWorksOnAbsoluteRectsAndWritesRelativeOnes) {
  xobject<VControlBase> box = Add({100, 0, 400, 100});
  // inner sits inside box, whose left is 100, so inner's absolute left (100) and relative left (0)
  // differ.
  xobject<VControlBase> inner = AddControl(box, "Label", "label", {0, 0, 50, 10});   // absolute left 100
  xobject<VControlBase> outer = Add({300, 200, 50, 10});
  Select({inner, outer}, inner);
  doc.SpaceEvenlyHorizontal();
  // gap = (350 - 100 - 100) / 2 = 75; outer follows inner's relative position.
  EXPECT_EQ(outer->GetPosition().left, 0 + 50 + 75);
}

// Each AddUndo call makes one step. The 1001st step pushes out the oldest, so index 0 now holds
// the second record. An empty group still counts as a step, and it lands at index 999 as the
// newest step.
TEST_F(Commands, HistoryKeepsTheLatestThousandSteps) {
  xobject<UndoMgr> undo = doc.GetUndoMgr();
  std::vector<UndoData*> firsts;
  for (int i = 0; i < 1001; ++i) {
    auto* record = new UndoData(UndoData::kAdded);
    firsts.push_back(record);
    undo->AddUndo(record);
  }
  ASSERT_EQ(undo->GetUndoCount(), 1000);
  EXPECT_EQ(undo->GetUndoAt(0)->records[0], firsts[1]) << "the first step left";
  EXPECT_EQ(undo->GetRedoCount(), 0);
  EXPECT_EQ(undo->GetDocument(), &doc);
  undo->AddUndoGroup({});
  EXPECT_EQ(undo->GetUndoAt(999)->records.GetCount(), 0);
}

TEST_F(Commands, ARecordKeepsADeletedControlAlive) {
  xobject<VControlBase> box = Add({0, 0, 10, 10});
  VControlBase* raw = box.get();
  xobject<UndoData> record(new UndoData(UndoData::kDeleted));
  // The record holds its own reference to the control. After RemoveControl and after both local
  // handles are reset, the control stays alive through the undo history alone.
  record->control = box;
  doc.GetUndoMgr()->AddUndo(record.get());
  doc.RemoveControl(box);
  box.Reset();
  record.Reset();
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoAt(0)->records[0]->control.get(), raw);
  EXPECT_EQ(raw->GetPosition().width, 10);
  // Reset empties the history, which drops that last reference.
  doc.Reset();
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 0);
}

// The expected rects trace each code with the delta (20, 10) from the relative rect {10, 20, 40,
// 30}. Code 1 moves both axes. Code 2 moves the left and top edges. Code 4 moves the top and right
// edges. Code 5 moves only the right edge, code 6 the right and bottom edges, and code 8 the left
// and bottom edges. Code 0 changes nothing. Previews come back in absolute coordinates (offset by
// holder's 100, 100), while applied results are relative.
TEST_F(Commands, DragPreviewsAndAppliesEveryHandle) {
  struct Case {
    int32_t code;
    VRect preview;  // absolute; the box's parent sits at (100, 100)
    VRect applied;
  };
  const int32_t dx = 20, dy = 10;
  const Case cases[] = {
      {1, {130, 130, 40, 30}, {30, 30, 40, 30}},  {2, {130, 130, 20, 20}, {30, 30, 20, 20}},
      {3, {110, 130, 40, 20}, {10, 30, 40, 20}},  {4, {110, 130, 60, 20}, {10, 30, 60, 20}},
      {5, {110, 120, 60, 30}, {10, 20, 60, 30}},  {6, {110, 120, 60, 40}, {10, 20, 60, 40}},
      {7, {110, 120, 40, 40}, {10, 20, 40, 40}},  {8, {130, 120, 20, 40}, {30, 20, 20, 40}},
      {9, {130, 120, 20, 30}, {30, 20, 20, 30}},  {0, {110, 120, 40, 30}, {10, 20, 40, 30}},
  };
  xobject<VControlBase> holder = Add({100, 100, 500, 500});
  for (const Case& c : cases) {
    xobject<VControlBase> box = AddControl(holder, "Box", "box", {10, 20, 40, 30});
    Select({box}, box);
    EXPECT_TRUE(SameRect(doc.ApplyDragDelta(box, c.code, true, dx, dy), c.preview)) << c.code;
    EXPECT_TRUE(SameRect(box->GetPosition(), {10, 20, 40, 30})) << c.code << ": a preview changes nothing";
    EXPECT_TRUE(SameRect(doc.ApplyDragDelta(box, c.code, false, dx, dy), c.applied)) << c.code;
  }
  xobject<VControlBase> narrow = AddControl(holder, "Box", "box", {10, 20, 40, 30});
  // Code 5 moves the right edge by -60 on a width of 40. The preview reports 40 - 60 = -20, while
  // the applied move clamps the width at 0.
  EXPECT_EQ(doc.ApplyDragDelta(narrow, 5, true, -60, 0).width, -20) << "previews are not clamped";
  EXPECT_EQ(doc.ApplyDragDelta(narrow, 5, false, -60, 0).width, 0) << "a real width stops at 0";
}

TEST_F(Commands, CellAndRowPreviewsShowTheTableLines) {
  // row0 fills y 0 to 30, so row1 starts at y 30 and its absolute top is 130.
  xobject<VControlBase> table = Add({100, 100, 300, 90});
  xobject<VControlBase> row0 = AddControl(table, "Row", "row", {0, 0, 300, 30});
  xobject<VControlBase> row1 = AddControl(table, "Row", "row", {0, 30, 300, 30});
  xobject<VControlBase> cell = AddControl(row1, "Cell", "cell", {100, 0, 100, 30});
  // Absolute: table {100, 100, 300, 90}, row1 {100, 130, 300, 30}, cell {200, 130, 100, 30}.
  struct Case {
    const xobject<VControlBase>* control;
    int32_t code;
    VRect preview;
  };
  // With a zero delta, a cell or row preview spans table lines instead of the control alone. For
  // example, cell code 5 gives the cell's whole column, from table top 100 to bottom 190. Cell
  // code 2 reaches from the cell's corner (200, 130) to the table's right and bottom (400, 190).
  // Row1 code 5 gives the whole table.
  const Case cases[] = {
      {&cell, 2, {200, 130, 200, 60}}, {&cell, 3, {100, 130, 300, 30}}, {&cell, 7, {100, 130, 300, 30}},
      {&cell, 4, {100, 130, 100, 60}}, {&cell, 5, {200, 100, 100, 90}}, {&cell, 9, {200, 100, 100, 90}},
      {&cell, 6, {100, 100, 200, 60}}, {&cell, 8, {100, 100, 200, 60}}, {&cell, 1, {200, 130, 100, 30}},
      {&row1, 2, {100, 130, 300, 60}}, {&row1, 5, {100, 100, 300, 90}}, {&row1, 6, {100, 100, 300, 60}},
      {&row1, 3, {100, 130, 300, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameRect(doc.ApplyDragDelta(*c.control, c.code, true, 0, 0), c.preview))
        << (*c.control)->GetDrawStyle().c_str() << " " << c.code;
  }
  // The delta is then added on top of the spanned rect: 7 px more on code 5 widens that column
  // from 100 to 107.
  EXPECT_TRUE(SameRect(doc.ApplyDragDelta(cell, 5, true, 7, 0), {200, 100, 107, 90})) << "then the delta";
  (void)row0;
}

// A primary box dragged near a fixed neighbour at {100, 100, 50, 50}.
class Guides : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    neighbour = Add({100, 100, 50, 50});
    moving = Add({300, 300, 40, 40});
    Select({moving}, moving);
    ControlHit hit;
    // Code 1 on the hovered control makes TrackDrag treat the drag as a move of moving.
    hit.code = 1;
    hit.control = moving;
    doc.SetHover(hit);
  }
  void DragTo(int32_t x, int32_t y) {
    doc.SetPressPoint({300, 300});
    doc.SetCurrentPoint({x, y});
    doc.TrackDrag();
  }
  xobject<VControlBase> neighbour, moving;
};

TEST_F(Guides, StartUnsetAndFollowNearEdges) {
  for (auto guide : {CUIDoc::kLeftGuide, CUIDoc::kRightGuide, CUIDoc::kTopGuide, CUIDoc::kBottomGuide}) {
    // A new document reports every guide as unset.
    EXPECT_FALSE(CUIDoc().IsGuideSet(guide));
  }
  // Left edge 5 px right of the neighbour's right edge (150): a left guide on x = 150.
  DragTo(155, 400);
  ASSERT_TRUE(doc.IsGuideSet(CUIDoc::kLeftGuide));
  const VLine left = doc.GetGuideRect(CUIDoc::kLeftGuide);
  EXPECT_EQ(left.left, 150);
  EXPECT_EQ(left.right, 150);
  // The guide's length runs from the neighbour's top (100) to moving's bottom (400 + 40 = 440),
  // with 14 px added at each end.
  EXPECT_EQ(left.top, 100 - 14);
  EXPECT_EQ(left.bottom, 440 + 14);
  EXPECT_FALSE(doc.IsGuideSet(CUIDoc::kTopGuide));

  DragTo(158, 400);  // 8 px away: no guide
  EXPECT_FALSE(doc.IsGuideSet(CUIDoc::kLeftGuide));
  DragTo(157, 400);  // 7 px still counts
  EXPECT_TRUE(doc.IsGuideSet(CUIDoc::kLeftGuide));

  DragTo(500, 107);  // top 7 px below the neighbour's top
  ASSERT_TRUE(doc.IsGuideSet(CUIDoc::kTopGuide));
  const VLine top = doc.GetGuideRect(CUIDoc::kTopGuide);
  EXPECT_EQ(top.top, 100);
  EXPECT_EQ(top.left, 100 - 14);
  // The top guide runs from the neighbour's left (100) to moving's right (500 + 40 = 540), again
  // 14 px past each end.
  EXPECT_EQ(top.right, 540 + 14);
}

// On release only one axis snaps. When both guides are set, the smaller offset wins, and a tie
// goes to the top guide. The other axis keeps its unsnapped position, so the x value of 153
// survives in the first two cases.
TEST_F(Guides, ReleaseSnapsOneAxisTheSmallerOffsetOrTheTopOnATie) {
  struct Case {
    const char* label;
    int32_t x, y;
    VRect snapped;
  };
  const Case cases[] = {
      {"left 3 px off, top 2 px off: snaps vertically", 153, 102, {153, 100, 40, 40}},
      {"both 3 px off: the top guide wins", 153, 103, {153, 100, 40, 40}},
      {"only a left guide", 153, 400, {150, 400, 40, 40}},
  };
  for (const Case& c : cases) {
    moving->SetPosition(300, 300, 40, 40);
    DragTo(c.x, c.y);
    // The pointer delta is applied using the guides that the preceding TrackDrag left set.
    doc.ApplyDragDelta(moving, 1, false, c.x - 300, c.y - 300);
    EXPECT_TRUE(SameRect(moving->GetPosition(), c.snapped)) << c.label;
  }
}

// Moving's right edge starts at 20 + 40 = 60 and is dragged by 43 to 103, which is 3 px from the
// neighbour's left edge at 100. The right guide snaps the edge back to 100, so the width becomes
// 80, not 83.
TEST_F(Guides, ResizeSnapsEveryMovedEdgeButNothingSnapsUnderTwoSelected) {
  // Right-middle handle: the right edge (340) dragged to 103, near the neighbour's left (100).
  ControlHit hit;
  hit.code = 5;
  hit.control = moving;
  doc.SetHover(hit);
  moving->SetPosition(20, 300, 40, 40);
  doc.SetPressPoint({60, 300});
  doc.SetCurrentPoint({103, 300});
  doc.TrackDrag();
  ASSERT_TRUE(doc.IsGuideSet(CUIDoc::kRightGuide));
  doc.ApplyDragDelta(moving, 5, false, 43, 0);
  EXPECT_TRUE(SameRect(moving->GetPosition(), {20, 300, 80, 40}));

  xobject<VControlBase> other = Add({600, 600, 10, 10});
  Select({moving, other}, moving);
  hit.code = 1;
  doc.SetHover(hit);
  moving->SetPosition(300, 300, 40, 40);
  DragTo(153, 400);
  EXPECT_TRUE(doc.IsGuideSet(CUIDoc::kLeftGuide)) << "guides still show for the primary";
  // With two controls selected, the raw delta (-147, 100) is applied without snapping, giving
  // exactly (153, 400).
  doc.ApplyDragDelta(moving, 1, false, -147, 100);
  EXPECT_TRUE(SameRect(moving->GetPosition(), {153, 400, 40, 40}));
}

TEST_F(Commands, RubberBandSelectsWhatLiesWhollyInsideEitherWay) {
  xobject<VControlBase> a = Add({10, 10, 20, 20});
  xobject<VControlBase> b = Add({50, 10, 20, 20});
  xobject<VControlBase> box = Add({10, 100, 100, 100});
  xobject<VControlBase> inner = AddControl(box, "Label", "label", {10, 10, 10, 10});
  // The band is normalised, so pressing at either corner selects the same controls. a spans x 10
  // to 30, which touches both band edges and still counts as inside.
  for (auto [press, current] : {std::pair<VPoint, VPoint>{{10, 10}, {70, 30}}, {{70, 30}, {10, 10}}}) {
    doc.SetPressPoint(press);
    doc.SetCurrentPoint(current);
    doc.SelectInRubberBand();
    EXPECT_TRUE(doc.IsSelected(a.get())) << "edges touching the band count";
    EXPECT_TRUE(doc.IsSelected(b.get()));
    EXPECT_EQ(doc.GetSelectionCount(), 2);
  }
  doc.SetPressPoint({0, 90});
  doc.SetCurrentPoint({200, 250});
  // Geometrically, inner lies inside this band too. Only the top-level box is selected, yet the
  // primary is still set to inner.
  doc.SelectInRubberBand();
  EXPECT_TRUE(doc.IsSelected(box.get()));
  EXPECT_FALSE(doc.IsSelected(inner.get())) << "the container only";
  EXPECT_EQ(doc.GetPrimary().get(), inner.get()) << "the primary is the last control inside the band";
}

}  // namespace

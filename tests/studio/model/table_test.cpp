/*
 * Tests the table model and its direct editing on TableFixture tables. It covers how rows and
 * columns report sizes around covered cells, which moves cells and rows may make, how merge and
 * split change spans and boxes, and how edge drags move the boundaries that rows and columns
 * share. Most tests use a document with no definitions and no form set, so merge and split work
 * from the selected cells alone. Resizing is checked by a table of cases, each run on a fresh 4 x
 * 3 table with expected rectangles for the table, rows and cells.
 */
#include <gtest/gtest.h>

#include <functional>

#include "table_fixture.h"

namespace {

using table_spans::ColSpan;
using table_spans::RowSpan;

TEST(TableModel, ColumnsAndSizesSkipCoveredCells) {
  // Columns 40, 30 and 50; rows 20 and 30.
  TableFixture t({40, 30, 50}, {20, 30});
  // Column indices outside 0 to 2 give no column.
  EXPECT_FALSE(t.Table()->GetColumn(-1));
  EXPECT_FALSE(t.Table()->GetColumn(3));
  xobject<VControlCol> column = t.Table()->GetColumn(2);
  ASSERT_TRUE(column);
  ASSERT_EQ(column->cells.GetCount(), 2);
  EXPECT_EQ(column->cells[1], t.Cell(1, 2).get());
  // A column's size comes from a minimum over its cells: width 50 from two 50-wide cells, and
  // height 20, the lower of 20 and 30.
  EXPECT_EQ(column->GetWidth(), 50);
  EXPECT_EQ(column->GetHeight(), 20);

  // This document has no definitions and no form; merging needs neither.
  CUIDoc doc;
  ASSERT_EQ(t.Merge(doc, 1, 0, 1, 2), CUIDoc::kMerged);
  EXPECT_EQ(t.Cell(1, 0)->GetWidth(), 120);  // the owner reports the whole region
  // Covered cells report -1 for width and height.
  EXPECT_EQ(t.Cell(1, 1)->GetWidth(), -1);
  EXPECT_EQ(t.Cell(1, 2)->GetHeight(), -1);
  EXPECT_EQ(t.Table()->GetColumn(1)->GetWidth(), 30);  // the covered cell is passed over

  // A row whose cells are all covered has no height of its own to show.
  TableFixture tall({40, 30}, {20, 30});
  ASSERT_EQ(tall.Merge(doc, 0, 0, 1, 1), CUIDoc::kMerged);
  // All of row 1 lies under the region, so GetHeight finds no visible cell and gives -1, while the
  // stored position keeps 30.
  EXPECT_EQ(tall.Row(1)->GetHeight(), -1);
  EXPECT_EQ(tall.Row(1)->GetPosition().height, 30);
  EXPECT_EQ(tall.Table()->GetColumn(1)->GetWidth(), -1);

  // The running minimum starts at seven nines for a row and six for a column.
  TableFixture huge({12345678}, {12345678});
  // The seeds act as caps: a 12345678 cell makes the row report 9999999 and the column 999999.
  EXPECT_EQ(huge.Row(0)->GetHeight(), 9999999);
  EXPECT_EQ(huge.Table()->GetColumn(0)->GetWidth(), 999999);
}

TEST(TableModel, CellsAndRowsMoveOnlyWithTheirTable) {
  TableFixture t({40, 30}, {20});
  // Moving a cell or a row returns the table's rectangle unchanged and leaves the cell where it
  // was.
  EXPECT_TRUE(SameRect(t.Cell(0, 1)->Move(5, 5, false), {10, 20, 70, 20}));
  EXPECT_TRUE(SameRect(t.Row(0)->Move(5, 5, false), {10, 20, 70, 20}));
  EXPECT_TRUE(SameRect(t.At(0, 1), {40, 0, 30, 20}));
  // Only the table moves, by 5 and 6 from (10, 20).
  EXPECT_TRUE(SameRect(t.table->Move(5, 6, false), {15, 26, 70, 20}));
  // Absolute rectangles add the parents' offsets: 15 + 40 = 55 and 26 + 0 = 26, with the form and
  // the row at zero.
  EXPECT_TRUE(SameRect(t.Cell(0, 1)->GetAbsoluteRect(), {55, 26, 30, 20}));

  // Outside a table a cell is an ordinary box that cannot be moved or resized.
  xobject<VControlBase> form = MakeControl("Form", "form", {0, 0, 500, 500});
  // A cell on a form, outside any table.
  xobject<VControlBase> stray = AddControl(form, "Cell", "cell", {5, 6, 7, 8});
  EXPECT_TRUE(SameRect(stray->Move(1, 1, false), {5, 6, 7, 8}));
  for (auto edge : {&VControlBase::MoveLeftEdge, &VControlBase::MoveRightEdge, &VControlBase::MoveTopEdge,
                    &VControlBase::MoveBottomEdge}) {
    // Each edge move reports 0 moved.
    EXPECT_EQ((stray.get()->*edge)(10, false), 0);
  }
  EXPECT_TRUE(SameRect(stray->GetPosition(), {5, 6, 7, 8}));
}

TEST(TableMerge, CornersMergeTheWholeRectangleWithoutUndo) {
  TableFixture t({40, 30, 50}, {20, 30, 10});
  CUIDoc doc;
  doc.SetForm(t.form);
  // The corners are given bottom-right first. The owner is still the top-left (0,0), spanning all
  // 3 x 3 cells at 40 + 30 + 50 = 120 by 20 + 30 + 10 = 60.
  ASSERT_EQ(t.Merge(doc, 2, 2, 0, 0), CUIDoc::kMerged);
  EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 3);
  EXPECT_EQ(RowSpan(t.Cell(0, 0).get()), 3);
  EXPECT_FALSE(t.Covered(0, 0));
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 120, 60}));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (r == 0 && c == 0) continue;
      EXPECT_TRUE(t.Covered(r, c)) << r << "," << c;
      // Covered cells still read ColSpan 1.
      EXPECT_EQ(ColSpan(t.Cell(r, c).get()), 1);
    }
  }
  EXPECT_TRUE(SameRect(t.At(2, 1), {40, 0, 30, 10}));  // covered cells keep their own boxes
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 0);
}

TEST(TableMerge, ARectangleTouchingARegionIsRefused) {
  for (int touched : {0, 1}) {  // the owner, then a covered cell
    TableFixture t({40, 30, 50}, {20, 30, 10});
    CUIDoc doc;
    ASSERT_EQ(t.Merge(doc, 0, 0, 0, 1), CUIDoc::kMerged);
    // A rectangle that includes the owner or a covered cell of the region returns kMergeOverlaps
    // and changes nothing. ColSpan stays 2, (1,2) stays visible and (1,1) keeps its box.
    ASSERT_EQ(t.Merge(doc, 0, touched, 1, 2), CUIDoc::kMergeOverlaps);
    EXPECT_STREQ(CUIDoc::kMergeOverlapMessage, "选中的单元格中有的已经合并，请先取消旧的合并。");
    EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 2);
    EXPECT_FALSE(t.Covered(1, 2));
    EXPECT_TRUE(SameRect(t.At(1, 1), {40, 0, 30, 30}));
  }
  // One plain cell merges to itself.
  TableFixture single({40}, {20});
  CUIDoc doc;
  // Selecting the same corner twice still counts as a merge, leaving span 1 and the box unchanged.
  EXPECT_EQ(single.Merge(doc, 0, 0, 0, 0), CUIDoc::kMerged);
  EXPECT_EQ(ColSpan(single.Cell(0, 0).get()), 1);
  EXPECT_TRUE(SameRect(single.At(0, 0), {0, 0, 40, 20}));
}

TEST(TableMerge, SplitGivesEveryCellItsBoxBack) {
  TableFixture t({40, 30}, {20, 30});
  CUIDoc doc;
  // Column 1 over both rows, 20 + 30 = 50 high.
  ASSERT_EQ(t.Merge(doc, 0, 1, 1, 1), CUIDoc::kMerged);
  EXPECT_TRUE(SameRect(t.At(0, 1), {40, 0, 30, 50}));
  doc.SetPrimary(t.Cell(1, 1));  // a covered cell splits nothing
  doc.UnmergeCells();
  EXPECT_EQ(RowSpan(t.Cell(0, 1).get()), 2);
  // Splitting through the owner resets RowSpan to 1 and gives back its 20-high box.
  doc.SetPrimary(t.Cell(0, 1));
  doc.UnmergeCells();
  EXPECT_EQ(RowSpan(t.Cell(0, 1).get()), 1);
  EXPECT_FALSE(t.Covered(1, 1));
  EXPECT_TRUE(SameRect(t.At(0, 1), {40, 0, 30, 20}));

  TableFixture wide({40, 30, 50}, {20});
  // A one-row merge of three columns is split again, and each cell gets its own width back.
  ASSERT_EQ(wide.Merge(doc, 0, 0, 0, 2), CUIDoc::kMerged);
  doc.SetPrimary(wide.Cell(0, 0));
  doc.UnmergeCells();
  EXPECT_TRUE(SameRect(wide.At(0, 0), {0, 0, 40, 20}));
  EXPECT_FALSE(wide.Covered(0, 2));
  // Neither merges nor splits add undo steps.
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 0);
}

// Columns 40, 30, 50, 20 (lefts 0, 40, 70, 120); rows 20, 30, 10; the table at (10, 20).
struct DragCase {
  // Names the case in failure messages.
  const char* label;
  // Acts on a fresh fixture and document.
  std::function<void(TableFixture&, CUIDoc&)> act;
  struct Expect {
    int row;  // -1: the table; column -1: the row
    int column;
    VRect rect;
  };
  // The rectangles to check after the act, each chosen by Expect's row and column.
  std::vector<Expect> expected;
};

// In the first case, the left edge of (0,0) dragged 50 stops at the 40 the column holds. The
// table's left moves from 10 to 50 and its width from 140 to 100, column 0 ends 0 wide, and every
// later cell shifts left by 40.
TEST(TableResize, EdgeDragsMoveSharedBoundaries) {
  const DragCase cases[] = {
      {"first cell's left edge right past the column",
       [](TableFixture& t, CUIDoc&) { t.Cell(0, 0)->MoveLeftEdge(50, false); },
       {{-1, 0, {50, 20, 100, 60}}, {0, 0, {0, 0, 0, 20}}, {0, 1, {0, 0, 30, 20}}, {2, 3, {80, 0, 20, 10}},
        {1, -1, {0, 20, 100, 30}}}},
      {"first cell's left edge left",
       [](TableFixture& t, CUIDoc&) { t.Cell(1, 0)->MoveLeftEdge(-30, false); },
       {{-1, 0, {-20, 20, 170, 60}}, {1, 0, {0, 0, 70, 30}}, {1, 1, {70, 0, 30, 30}}, {2, -1, {0, 50, 170, 10}}}},
      {"column boundary limited by its narrowest row",
       [](TableFixture& t, CUIDoc&) {
         t.Cell(1, 2)->SetPosition(70, 0, 30, 30);
         // With row 1's third cell narrowed to 30, a boundary drag of 45 stops at 30. Row 0's
         // third cell goes from 70 to 100, 20 wide, and row 1's ends 0 wide.
         t.Cell(0, 2)->MoveLeftEdge(45, false);
       },
       {{0, 2, {100, 0, 20, 20}}, {1, 2, {100, 0, 0, 30}}, {0, 1, {40, 0, 60, 20}}}},
      {"last cell's right edge widens the table",
       [](TableFixture& t, CUIDoc&) { t.Cell(2, 3)->MoveRightEdge(25, false); },
       {{-1, 0, {10, 20, 165, 60}}, {0, 3, {120, 0, 45, 20}}, {1, -1, {0, 20, 165, 30}}}},
      {"table's right edge shrinks no further than its last column",
       [](TableFixture& t, CUIDoc&) { t.Cell(0, 3)->MoveRightEdge(-100, false); },
       {{-1, 0, {10, 20, 120, 60}}, {2, 3, {120, 0, 0, 10}}, {2, -1, {0, 50, 120, 10}}, {2, 2, {70, 0, 50, 10}}}},
      {"right edge of a cell spanning two columns moves the boundary after them",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 0, 1, 0, 2);
         // The right edge of the owner of columns 1 and 2 moves the boundary after column 2 by 10.
         // The owner becomes 90 wide, and column 3 starts at 130, 10 wide.
         t.Cell(0, 1)->MoveRightEdge(10, false);
       },
       {{0, 1, {40, 0, 90, 20}}, {0, 2, {70, 0, 50, 20}}, {1, 2, {70, 0, 60, 30}}, {0, 3, {130, 0, 10, 20}}}},
      {"bottom edge of a cell spanning two rows moves the boundary below its own row",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 0, 0, 1, 0);
         // Dragging the bottom of the two-row owner by 5 moves the boundary under row 0, its own
         // row: row 0 grows to 25 and row 1 shrinks to 25.
         t.Cell(0, 0)->MoveBottomEdge(5, false);
       },
       {{0, -1, {0, 0, 140, 25}}, {1, -1, {0, 25, 140, 25}}, {0, 0, {0, 0, 40, 55}}, {1, 0, {0, 0, 40, 25}},
        {1, 1, {40, 0, 30, 25}}}},
      {"top edge of the first row shrinks by at most the row's height",
       [](TableFixture& t, CUIDoc&) { t.Cell(0, 1)->MoveTopEdge(50, false); },
       {{-1, 0, {10, 40, 140, 40}}, {0, -1, {0, 0, 140, 0}}, {1, -1, {0, 0, 140, 30}}, {0, 2, {70, 0, 50, 0}}}},
      {"row boundary up is limited by the row above",
       [](TableFixture& t, CUIDoc&) { t.Row(2)->MoveTopEdge(-50, false); },
       {{1, -1, {0, 20, 140, 0}}, {2, -1, {0, 20, 140, 40}}, {2, 0, {0, 0, 40, 40}}, {1, 3, {120, 0, 20, 0}}}},
      {"column boundary right inside a region shifts the covered cell",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 0, 0, 0, 1);
         // The region covers columns 0 and 1 of row 0. Dragging row 1's boundary 10 right moves
         // the covered (0,1) to 50 and narrows it to 20, while the owner keeps 70.
         t.Cell(1, 1)->MoveLeftEdge(10, false);
       },
       {{0, 0, {0, 0, 70, 20}}, {0, 1, {50, 0, 20, 20}}, {1, 0, {0, 0, 50, 30}}, {1, 1, {50, 0, 20, 30}}}},
      {"column boundary left inside a region leaves that row alone",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 0, 0, 0, 1);
         // Dragging 10 left moves only row 1's boundary, to 30; row 0's covered cell stays at 40.
         t.Cell(1, 1)->MoveLeftEdge(-10, false);
       },
       {{0, 0, {0, 0, 70, 20}}, {0, 1, {40, 0, 30, 20}}, {1, 0, {0, 0, 30, 30}}, {1, 1, {30, 0, 40, 30}}}},
      {"column boundary at a region's right end resizes the owner",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 0, 0, 0, 1);
         // At the boundary where the region ends, the owner widens from 70 to 80 along with column
         // 2.
         t.Cell(0, 2)->MoveLeftEdge(10, false);
       },
       {{0, 0, {0, 0, 80, 20}}, {0, 1, {40, 0, 30, 20}}, {0, 2, {80, 0, 40, 20}}, {1, 1, {40, 0, 40, 30}}}},
      {"table bottom grows a region that ends in the last row",
       [](TableFixture& t, CUIDoc& doc) {
         t.Merge(doc, 1, 2, 2, 2);
         // A region of column 2 over rows 1 and 2. The table's bottom growing by 5 makes row 2 15
         // high and the owner 30 + 15 = 45.
         t.Cell(2, 0)->MoveBottomEdge(5, false);
       },
       {{-1, 0, {10, 20, 140, 65}}, {1, 2, {70, 0, 50, 45}}, {2, 2, {70, 0, 50, 15}}, {2, -1, {0, 50, 140, 15}}}},
      {"table bottom shrinks by at most the last row",
       [](TableFixture& t, CUIDoc&) { t.table->MoveBottomEdge(-25, false); },
       {{-1, 0, {10, 20, 140, 50}}, {2, -1, {0, 50, 140, 0}}, {2, 1, {40, 0, 30, 0}}}},
      {"bounds with a new width move only the right edge",
       [](TableFixture& t, CUIDoc&) { t.table->SetBounds({10, 20, 150, 60}); },
       {{-1, 0, {10, 20, 150, 60}}, {0, 0, {0, 0, 40, 20}}, {1, 3, {120, 0, 30, 30}}}},
      {"bounds with the same size move the table",
       [](TableFixture& t, CUIDoc&) { t.Cell(1, 1)->SetBounds({41, 2, 30, 30}); },
       {{-1, 0, {10, 20, 140, 60}}, {1, 1, {40, 0, 30, 30}}}},
  };
  // Each case starts from a fresh table and a document with no form set.
  for (const DragCase& c : cases) {
    TableFixture t({40, 30, 50, 20}, {20, 30, 10});
    CUIDoc doc;
    c.act(t, doc);
    for (const DragCase::Expect& e : c.expected) {
      const VRect actual = e.row < 0 ? t.table->GetPosition()
                           : e.column < 0 ? t.Row(e.row)->GetPosition()
                                          : t.At(e.row, e.column);
      EXPECT_TRUE(SameRect(actual, e.rect)) << c.label << " at " << e.row << "," << e.column;
    }
  }
}

// With the trial flag true, the drag reports the delta it would make and applies nothing.
TEST(TableResize, TrialMovesChangeNothing) {
  TableFixture t({40, 30, 50}, {20, 30});
  // A trial on the table's top edge returns the full 7.
  EXPECT_EQ(t.table->MoveTopEdge(7, true), 7);
  EXPECT_EQ(t.table->MoveBottomEdge(-7, true), -7);
  // The first cell's left edge reports 0 under trial.
  EXPECT_EQ(t.Cell(0, 0)->MoveLeftEdge(7, true), 0);
  // The boundary between columns 0 and 1 can move right only through column 1's 30, so 45 is cut
  // to 30.
  EXPECT_EQ(t.Cell(0, 1)->MoveLeftEdge(45, true), 30);  // the limited delta
  // Column objects' edge moves report 0, even with the trial flag off.
  EXPECT_EQ(t.Table()->GetColumn(1)->MoveLeftEdge(0, false), 0);
  EXPECT_EQ(t.Table()->GetColumn(0)->MoveLeftEdge(5, false), 0);
  // The table and cells still hold the fixture's boxes, so none of these calls changed anything.
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 120, 50}));
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 40, 20}));
  EXPECT_TRUE(SameRect(t.At(1, 1), {40, 0, 30, 30}));
}

}  // namespace

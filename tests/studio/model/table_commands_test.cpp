/*
 * Exercises the document's table commands on tables built by TableFixture: row and column
 * insertion and deletion, plus merge and split. After each command it checks cell, row and table
 * rectangles, span values, covered flags and undo records. Regions are always made through
 * TableFixture::Merge, so each command meets spans laid down the way the designer lays them. The
 * damaged-span tests write span texts straight onto cells, then run every command at every cell.
 * They check that whatever a command writes fits the table, while texts it never touched stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "table_fixture.h"

namespace {

using table_spans::ColSpan;
using table_spans::RowSpan;

// Attaches the fixture's form to a document built with the sample definitions. The tests that
// build a second table or a second document show that commands act on the table of the cell passed
// in, even one on no document's form.
class TableCommands : public ::testing::Test {
 protected:
  // Columns 40, 30, 50, 20; rows 20, 30, 10.
  TableCommands() : doc(SampleDefinitions()), t({40, 30, 50, 20}, {20, 30, 10}) { doc.SetForm(t.form); }
  // The row count is the table's child count, so it changes only when a command adds or removes a
  // row control.
  int Rows() const { return t.table->GetChildCount(); }
  // Cells are counted per row, because a command could leave rows of different lengths.
  int Columns(int row) const { return t.Row(row)->GetChildCount(); }

  CUIDoc doc;
  TableFixture t;
};

// Inserting above cell (0,2) adds a 20-high row at top 0 and pushes every old row down by 20. The
// old last row, 10 high, moves from top 50 to 70, and the table grows from 60 to 80.
TEST_F(TableCommands, RowInsertionMovesRowsAndGrowsTheTable) {
  doc.InsertTableRow(false, t.Cell(0, 2));
  ASSERT_EQ(Rows(), 4);
  EXPECT_TRUE(SameRect(t.Row(0)->GetPosition(), {0, 0, 140, 20}));
  EXPECT_TRUE(SameRect(t.Row(1)->GetPosition(), {0, 20, 140, 20}));
  EXPECT_TRUE(SameRect(t.Row(3)->GetPosition(), {0, 70, 140, 10}));
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 140, 80}));
  EXPECT_EQ(t.Row(0)->GetType(), "Row");
  ASSERT_EQ(Columns(0), 4);
  EXPECT_EQ(t.Cell(0, 3)->GetType(), "Cell");
  // The new row gets all four cells on the same column boundaries, so its third cell starts at 40
  // + 30 = 70.
  EXPECT_TRUE(SameRect(t.At(0, 2), {70, 0, 50, 20}));

  // A row control works as the reference too; inserting below the last row appends a 10-high row
  // at 70 + 10 = 80, and the table reaches 90.
  doc.InsertTableRow(true, t.Row(3));
  ASSERT_EQ(Rows(), 5);
  EXPECT_TRUE(SameRect(t.Row(4)->GetPosition(), {0, 80, 140, 10}));
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 140, 90}));
  // Neither insertion leaves an undo step, unlike the row deletion further down, which records
  // one.
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 0);
}

TEST_F(TableCommands, RowInsertedInsideARegionIsCovered) {
  // Merging (0,1) to (1,2) makes (0,1) the owner of a region over rows 0 and 1 and columns 1 and
  // 2.
  ASSERT_EQ(t.Merge(doc, 0, 1, 1, 2), CUIDoc::kMerged);  // RowSpan 2, ColSpan 2
  // The new row goes in below row 0, inside the region's rows, so the owner's RowSpan grows from 2
  // to 3 and its height becomes 20 + 20 + 30 = 70.
  doc.InsertTableRow(true, t.Cell(0, 0));
  EXPECT_EQ(RowSpan(t.Cell(0, 1).get()), 3);
  EXPECT_TRUE(SameRect(t.At(0, 1), {40, 0, 80, 70}));
  // Only the new cells under the region's columns are covered; columns 0 and 3 stay visible.
  EXPECT_FALSE(t.Covered(1, 0));
  EXPECT_TRUE(t.Covered(1, 1));
  EXPECT_TRUE(t.Covered(1, 2));
  EXPECT_FALSE(t.Covered(1, 3));
  // A new cell under a merged cell takes only its own column's width.
  TableFixture wide({40, 30}, {20});
  CUIDoc other(SampleDefinitions());
  // The 70-wide region ends in the reference row, so the row inserted below it is not crossed and
  // the new (1,1) stays visible.
  ASSERT_EQ(wide.Merge(other, 0, 0, 0, 1), CUIDoc::kMerged);
  other.InsertTableRow(true, wide.Cell(0, 0));
  EXPECT_TRUE(SameRect(wide.At(1, 0), {0, 0, 40, 20}));
  EXPECT_FALSE(wide.Covered(1, 1));
}

TEST_F(TableCommands, RowInsertionCoversOnlyCellsARegionCrosses) {
  // A region one row high ending in the reference row, beside a taller region
  // above: neither reaches the new row, so its cells stay visible.
  ASSERT_EQ(t.Merge(doc, 0, 3, 1, 3), CUIDoc::kMerged);
  // The second region covers row 2, columns 2 and 3; the first ends at row 1, so the new row 3
  // lies below both.
  ASSERT_EQ(t.Merge(doc, 2, 2, 2, 3), CUIDoc::kMerged);
  doc.InsertTableRow(true, t.Cell(2, 0));
  ASSERT_EQ(Rows(), 4);
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(t.Covered(3, c)) << c;
  // The taller region is untouched: still two rows, 20 + 30 = 50 high, at column 3's left of 120.
  EXPECT_EQ(RowSpan(t.Cell(0, 3).get()), 2);
  EXPECT_TRUE(SameRect(t.At(0, 3), {120, 0, 20, 50}));
}

TEST_F(TableCommands, ColumnInsertion) {
  // Inserting right of the last column adds a 20-wide column at 140, and every row and the table
  // widen from 140 to 160.
  doc.InsertTableColumn(true, t.Cell(1, 3));
  ASSERT_EQ(Columns(2), 5);
  EXPECT_TRUE(SameRect(t.At(2, 4), {140, 0, 20, 10}));
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 160, 60}));
  EXPECT_TRUE(SameRect(t.Row(1)->GetPosition(), {0, 20, 160, 30}));

  // Row 1's first cell is narrowed to 35, so column 0's widths disagree: 40 and 35.
  TableFixture left({40, 30}, {20, 30});
  left.Cell(1, 0)->SetPosition(0, 0, 35, 30);
  // This document's form holds the first table, yet the command changes the second one. The new
  // leftmost column is 35 wide, and row 1's old second cell shifts from 40 to 75.
  doc.InsertTableColumn(false, left.Cell(0, 0));
  EXPECT_TRUE(SameRect(left.At(0, 0), {0, 0, 35, 20}));
  EXPECT_TRUE(SameRect(left.At(0, 1), {35, 0, 40, 20}));
  EXPECT_TRUE(SameRect(left.At(1, 2), {75, 0, 30, 30}));
}

TEST_F(TableCommands, ColumnInsertedInsideARegionWidensItInEveryRowItSpans) {
  // (0,0) comes to own two rows and two columns, 40 + 30 = 70 wide.
  ASSERT_EQ(t.Merge(doc, 0, 0, 1, 1), CUIDoc::kMerged);  // 70 wide, two rows
  // The reference (0,1) is a covered cell inside the region. The region takes in the new column,
  // so ColSpan grows to 3 and the owner widens to 120, which makes the new column 50 wide.
  doc.InsertTableColumn(true, t.Cell(0, 1));
  EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 3);
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 120, 50}));
  EXPECT_TRUE(t.Covered(0, 2));
  EXPECT_TRUE(t.Covered(1, 2));
  // Row 2 is outside the region, so its new cell is visible and its old third cell moves from 70
  // to 120.
  EXPECT_FALSE(t.Covered(2, 2));
  EXPECT_TRUE(SameRect(t.At(2, 3), {120, 0, 50, 10}));

  // A region that only runs down does not cross a new column beside it.
  TableFixture tall({40, 30, 50, 20}, {20, 30});
  CUIDoc other(SampleDefinitions());
  ASSERT_EQ(tall.Merge(other, 0, 1, 1, 1), CUIDoc::kMerged);
  // The reference is the covered (1,1), in a region only one column wide; the new column 2 gets no
  // covered cells.
  other.InsertTableColumn(true, tall.Cell(1, 1));
  EXPECT_FALSE(tall.Covered(0, 2));
  EXPECT_FALSE(tall.Covered(1, 2));
  EXPECT_EQ(ColSpan(tall.Cell(0, 1).get()), 1);
}

TEST_F(TableCommands, RowDeletionHandsTheRegionDownWithOneUndoStep) {
  // The owner (0,1) spans all three rows and columns 1 and 2: 30 + 50 = 80 wide, 20 + 30 + 10 = 60
  // high.
  ASSERT_EQ(t.Merge(doc, 0, 1, 2, 2), CUIDoc::kMerged);  // RowSpan 3, ColSpan 2, 80 x 60
  // These are held before the deletion, so the checks still reach the removed row and the cell
  // that inherits the region after indices shift.
  xobject<VControlBase> below = t.Cell(1, 1);
  xobject<VControlBase> deleted = t.Row(0);
  // Deleting row 0 removes the owner's row. The region passes to the cell below, which becomes
  // visible at (0,1) with height 30 + 10 = 40, while (0,2) stays covered.
  doc.DeleteTableRow(t.Cell(0, 0));
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(RowSpan(below.get()), 2);
  EXPECT_EQ(ColSpan(below.get()), 2);
  EXPECT_FALSE(t.Covered(0, 1));
  EXPECT_TRUE(t.Covered(0, 2));
  EXPECT_TRUE(SameRect(below->GetPosition(), {40, 0, 80, 40}));
  // The remaining rows move up by the deleted 20, and the table shrinks from 60 to 40.
  EXPECT_TRUE(SameRect(t.Row(0)->GetPosition(), {0, 0, 140, 30}));
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 140, 40}));

  xobject<UndoMgr> undo = doc.GetUndoMgr();
  // The whole deletion is one undo step of seven records, checked in order.
  ASSERT_EQ(undo->GetUndoCount(), 1);
  xobject<UndoInfo> step = undo->GetUndoAt(0);
  struct Record {
    int32_t kind;
    VControlBase* control;
    const char* oldValue;
    const char* newValue;
  };
  // The records run in this order: two property changes on the inheriting cell (an int from 1 to 2
  // and a bool from 1 to 0), then the geometry of that cell, both remaining rows and the table,
  // and the deleted row last. Only property records carry old and new text.
  const Record expected[] = {
      {UndoData::kPropertyValue, below.get(), "1", "2"},
      {UndoData::kPropertyValue, below.get(), "1", "0"},
      {UndoData::kGeometry, below.get(), "", ""},
      {UndoData::kGeometry, t.Row(0).get(), "", ""},
      {UndoData::kGeometry, t.Row(1).get(), "", ""},
      {UndoData::kGeometry, t.table.get(), "", ""},
      {UndoData::kDeleted, deleted.get(), "", ""},
  };
  ASSERT_EQ(step->records.GetCount(), 7);
  for (int i = 0; i < 7; ++i) {
    const UndoData* record = step->records[i];
    EXPECT_EQ(record->kind, expected[i].kind) << i;
    EXPECT_EQ(record->control.get(), expected[i].control) << i;
    EXPECT_EQ(record->oldValue, expected[i].oldValue) << i;
    EXPECT_EQ(record->newValue, expected[i].newValue) << i;
  }
  EXPECT_EQ(step->records[0]->valueKind, VPropValue::kInt);
  EXPECT_EQ(step->records[1]->valueKind, VPropValue::kBool);
  // Geometry records hold the rectangle after the change; the old row 2 now sits at top 30, under
  // the 30-high old row 1.
  EXPECT_TRUE(SameRect(step->records[2]->newRect, {40, 0, 80, 40}));
  EXPECT_TRUE(SameRect(step->records[4]->newRect, {0, 30, 140, 10}));
}

TEST_F(TableCommands, RowDeletionShortensARegionFromAbove) {
  // This makes a region of column 0 over rows 0 and 1.
  ASSERT_EQ(t.Merge(doc, 0, 0, 1, 0), CUIDoc::kMerged);
  // Deleting the region's lower row, given here as a row control, cuts RowSpan from 2 to 1 and the
  // owner back to 20 high. The old row 2 moves from top 50 to 20.
  doc.DeleteTableRow(t.Row(1));
  EXPECT_EQ(RowSpan(t.Cell(0, 0).get()), 1);
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 40, 20}));
  EXPECT_TRUE(SameRect(t.Row(1)->GetPosition(), {0, 20, 140, 10}));

  // The single row of a table stays.
  TableFixture one({40}, {20});
  // Deleting the only row of a second table is refused. The undo count stays at the 1 from the
  // first deletion, so a refused deletion records nothing.
  doc.DeleteTableRow(one.Cell(0, 0));
  EXPECT_EQ(one.table->GetChildCount(), 1);
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 1);
}

TEST_F(TableCommands, ColumnDeletionHandsTheRegionRight) {
  // (0,0) owns rows 0 and 1 and columns 0 to 2: 40 + 30 + 50 = 120 wide.
  ASSERT_EQ(t.Merge(doc, 0, 0, 1, 2), CUIDoc::kMerged);  // ColSpan 3, RowSpan 2, 120 wide
  // Deleting column 0 through (2,0), a cell outside the region, still removes the owner's column.
  // The region passes to the next cell right, now (0,0), with ColSpan 2 and width 30 + 50 = 80.
  doc.DeleteTableColumn(t.Cell(2, 0));
  ASSERT_EQ(Columns(0), 3);
  EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 2);
  EXPECT_EQ(RowSpan(t.Cell(0, 0).get()), 2);
  EXPECT_FALSE(t.Covered(0, 0));
  EXPECT_TRUE(t.Covered(1, 0));
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 80, 50}));  // moved left by the removed 40
  EXPECT_TRUE(SameRect(t.At(2, 2), {80, 0, 20, 10}));
  // The table narrows from 140 to 100.
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 100, 60}));

  // A column inside a region narrows the owner once.
  doc.DeleteTableColumn(t.Cell(2, 1));
  // The deleted column was the region's second, 50 wide, so ColSpan drops from 2 to 1, the width
  // from 80 to 30, and the last column moves to left 30.
  EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 1);
  EXPECT_TRUE(SameRect(t.At(0, 0), {0, 0, 30, 50}));
  EXPECT_TRUE(SameRect(t.At(1, 1), {30, 0, 20, 30}));

  TableFixture single({40}, {20, 30});
  // A one-column table keeps its last column; this table is not on the document's form either.
  doc.DeleteTableColumn(single.Cell(0, 0));
  EXPECT_EQ(single.Row(0)->GetChildCount(), 1);
}

TEST(TableCommandsWithoutDefinitions, InsertionChangesNothing) {
  TableFixture t({40}, {20});
  // This document is made without control definitions.
  CUIDoc doc;
  // With no definitions, both insertions leave the one-cell table as it was: its rows, its cells
  // and its 40 x 20 size.
  doc.InsertTableRow(true, t.Cell(0, 0));
  doc.InsertTableColumn(true, t.Cell(0, 0));
  EXPECT_EQ(t.table->GetChildCount(), 1);
  EXPECT_EQ(t.Row(0)->GetChildCount(), 1);
  EXPECT_TRUE(SameRect(t.table->GetPosition(), {10, 20, 40, 20}));
}

TEST(TableShortRows, OperationsSkipMissingCells) {
  TableFixture t({40, 30, 50}, {20, 30, 10});
  // Row 1 loses its third cell and row 2 its second and third, leaving rows of 3, 2 and 1 cells.
  t.Row(1)->RemoveChild(t.Cell(1, 2));
  t.Row(2)->RemoveChild(t.Cell(2, 2));
  t.Row(2)->RemoveChild(t.Cell(2, 1));
  CUIDoc doc(SampleDefinitions());
  doc.SetForm(t.form);
  // The column view keeps a null entry where a row has no cell.
  EXPECT_FALSE(t.Table()->GetColumn(2)->cells[1]);
  // Every call below meets the gaps. The test passes when none fails and the table ends with 3
  // rows, one row having been inserted and one deleted.
  t.Cell(0, 2)->MoveLeftEdge(10, false);
  t.Cell(0, 2)->MoveRightEdge(-20, false);
  t.Cell(0, 0)->MoveLeftEdge(5, false);
  t.Row(2)->MoveTopEdge(-5, false);
  EXPECT_EQ(t.Merge(doc, 0, 0, 2, 0), CUIDoc::kMerged);
  // This adds (0,2) to the two corners that Merge left selected, ahead of the split and the second
  // merge.
  doc.SetSelected(t.Cell(0, 2), true);
  doc.SetPrimary(t.Cell(0, 0));
  doc.UnmergeCells();
  EXPECT_EQ(doc.MergeCells(), CUIDoc::kMerged);
  doc.InsertTableColumn(true, t.Cell(0, 1));
  doc.InsertTableRow(true, t.Cell(2, 0));
  doc.DeleteTableColumn(t.Cell(0, 2));
  doc.DeleteTableRow(t.Row(0));
  EXPECT_EQ(t.table->GetChildCount(), 3);
}

// Span texts as a damaged file may hold them, on cells of a 3 x 4 table.
struct SpanDamage {
  // Row and column of the cell the text is written to.
  int32_t row;
  int32_t column;
  // Property name: "RowSpan", "ColSpan" or "Spaned".
  const char* name;
  // Written as given, so the text may be out of range or not a number at all.
  const char* text;
};

// A label for the trace, plus the damage laid on a fresh table.
struct DamagedTable {
  const char* name;
  std::vector<SpanDamage> damage;
};

// A command under test; run receives the document, the fixture and the cell to act on.
struct TableCommand {
  const char* name;
  std::function<void(CUIDoc&, const TableFixture&, const xobject<VControlBase>&)> run;
};

// Every damaged table meets every command at each of the 12 cells: 9 x 9 x 12 = 972 runs, each on
// a fresh document and table, so damage never carries over.
TEST(TableDamagedSpans, EveryCommandEndsWithSpansInsideTheTable) {
  const DamagedTable tables[] = {
      {"row span of the largest int below row 0", {{0, 1, "RowSpan", "2147483647"}}},
      {"column span of the largest int in row 0", {{0, 0, "ColSpan", "2147483647"}}},
      {"spans past the int range", {{1, 1, "RowSpan", "99999999999"}, {1, 1, "ColSpan", "99999999999"}}},
      {"smallest int spans", {{0, 2, "ColSpan", "-2147483648"}, {1, 0, "RowSpan", "-2147483648"}}},
      {"zero and negative spans", {{0, 0, "RowSpan", "0"}, {0, 0, "ColSpan", "-1"}}},
      {"spans past the last row and column", {{2, 3, "RowSpan", "5"}, {2, 3, "ColSpan", "5"}}},
      {"covered cells with no owner", {{1, 2, "Spaned", "1"}, {2, 0, "Spaned", "1"}, {0, 3, "Spaned", "1"}}},
      {"overlapping regions",
       {{0, 0, "RowSpan", "3"}, {0, 0, "ColSpan", "4"}, {1, 1, "RowSpan", "2"}, {1, 1, "ColSpan", "3"},
        {1, 2, "Spaned", "1"}}},
      {"text spans", {{0, 1, "RowSpan", "many"}, {2, 2, "ColSpan", "2x"}}},
  };
  const TableCommand commands[] = {
      {"merge", [](CUIDoc& doc, const TableFixture& t, const xobject<VControlBase>& cell) {
         // The given cell and the bottom-right (2,3) are selected, with the given cell primary, so
         // the merge asks for the rectangle from it to the table's corner.
         doc.ClearSelection();
         doc.SetSelected(cell, true);
         doc.SetSelected(t.Cell(2, 3), true);
         doc.SetPrimary(cell);
         doc.MergeCells();
       }},
      {"split", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) {
         // Split acts on the primary alone.
         doc.SetPrimary(cell);
         doc.UnmergeCells();
       }},
      {"row above", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.InsertTableRow(false, cell); }},
      {"row below", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.InsertTableRow(true, cell); }},
      {"column left", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.InsertTableColumn(false, cell); }},
      {"column right", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.InsertTableColumn(true, cell); }},
      {"delete row", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.DeleteTableRow(cell); }},
      {"delete column", [](CUIDoc& doc, const TableFixture&, const xobject<VControlBase>& cell) { doc.DeleteTableColumn(cell); }},
      {"edges", [](CUIDoc&, const TableFixture&, const xobject<VControlBase>& cell) {
         // The trial flag is false, so each edge move applies; the final SetBounds then asks for a
         // 25 x 9 box at the origin.
         cell->MoveLeftEdge(-7, false);
         cell->MoveRightEdge(12, false);
         cell->MoveTopEdge(5, false);
         cell->MoveBottomEdge(-4, false);
         cell->SetBounds({0, 0, 25, 9});
       }},
  };
  for (const DamagedTable& damaged : tables) {
    for (const TableCommand& command : commands) {
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
          SCOPED_TRACE(std::string(damaged.name) + ", " + command.name + " at row " + std::to_string(r) +
                       " column " + std::to_string(c));
          CUIDoc doc(SampleDefinitions());
          TableFixture t({40, 30, 50, 20}, {20, 30, 10});
          doc.SetForm(t.form);
          // Each damaged text is kept by cell and property, so the checks can tell a text left
          // alone from one a command wrote.
          std::map<std::pair<VControlBase*, std::string>, std::string> texts;
          for (const SpanDamage& d : damaged.damage) {
            t.Cell(d.row, d.column)->SetPropString(d.name, d.text);
            texts[{t.Cell(d.row, d.column).get(), d.name}] = d.text;
          }
          command.run(doc, t, t.Cell(r, c));

          // A command may add or remove rows and columns, so the sizes are read again afterwards;
          // at least one row must remain.
          const int32_t rows = t.table->GetChildCount();
          ASSERT_GE(rows, 1);
          const int32_t columns = t.Row(0)->GetChildCount();
          for (int32_t i = 0; i < rows; ++i) {
            // Every row must keep the first row's cell count.
            ASSERT_EQ(t.Row(i)->GetChildCount(), columns) << "row " << i;
            for (int32_t j = 0; j < columns; ++j) {
              VControlBase* cell = t.Cell(i, j).get();
              // Spans, as read, may reach no further than the last row and column counted from the
              // cell's own position.
              EXPECT_LE(RowSpan(cell), rows - i) << i << "," << j;
              EXPECT_LE(ColSpan(cell), columns - j) << i << "," << j;
              // A span a command wrote fits the table; one it left keeps the file's text.
              for (const char* name : {"RowSpan", "ColSpan"}) {
                const std::string text = cell->GetPropString(name).c_str();
                const auto kept = texts.find({cell, name});
                // A text equal to the damage is one no command rewrote, and it may stay out of
                // range.
                if (kept != texts.end() && kept->second == text) continue;
                const int32_t written = cell->GetPropInt(name);
                // Any other text is empty or an int from 1 to the larger of the row and column
                // counts.
                EXPECT_TRUE(text.empty() || (written >= 1 && written <= std::max(rows, columns)))
                    << name << " " << text << " at " << i << "," << j;
              }
            }
          }
        }
      }
    }
  }
}

TEST(TableDamagedSpans, ASpanPastTheTableKeepsItsTextUntilEdited) {
  // No document is involved here; only the reading of spans is tested.
  TableFixture t({40, 30}, {20, 30});
  t.Cell(0, 0)->SetPropString("RowSpan", "2147483647");
  t.Cell(0, 0)->SetPropString("ColSpan", "99999999999");
  // Read spans are capped at what remains of the 2 x 2 table from (0,0), while the stored texts
  // stay as written. The cell below, with no span text, reads 1.
  EXPECT_EQ(RowSpan(t.Cell(0, 0).get()), 2);
  EXPECT_EQ(ColSpan(t.Cell(0, 0).get()), 2);
  EXPECT_EQ(RowSpan(t.Cell(1, 0).get()), 1);
  EXPECT_STREQ(t.Cell(0, 0)->GetPropString("RowSpan").c_str(), "2147483647");
  EXPECT_STREQ(t.Cell(0, 0)->GetPropString("ColSpan").c_str(), "99999999999");
}

}  // namespace

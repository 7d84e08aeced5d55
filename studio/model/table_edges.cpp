// Edge moves of the table family. A table edge, a row boundary or a column
// boundary is shared by several controls; each move is limited so that no cell
// turns narrower or lower than 0, and merged regions keep covering their cells.
#include <algorithm>

#include "studio/model/table_controls.h"

using namespace table_spans;

namespace {

// Both helpers read 0 for a null control, so the room sums and the "remaining" counters below
// treat a missing cell or row as zero wide or zero high.
int32_t Width(VControlBase* control) { return control ? control->GetPosition().width : 0; }
int32_t Height(VControlBase* control) { return control ? control->GetPosition().height : 0; }
// Columns are counted from the first row's cells, so a table without rows has 0 columns and every
// column loop below is skipped.
int32_t ColumnCount(VControlBase* table) { return table->GetChildCount() ? RowAt(table, 0)->GetChildCount() : 0; }
int32_t ColumnIndex(VControlBase* cell) { return cell->GetParent()->IndexOfChild(cell); }

// The row's table and the row's index in it; null when the row is outside one.
VControlTable* TableOfRow(VControlBase* row, int32_t& index) {
  xobject<VControlBase> parent = row->GetParent();
  if (!IsTable(parent.get())) return nullptr;
  VControlTable* table = dynamic_cast<VControlTable*>(parent.get());
  // The cast can still fail after IsTable; index then becomes -1 and the function answers null, so
  // callers only ever get a table together with a valid row index.
  index = table ? table->IndexOfChild(row) : -1;
  return index >= 0 ? table : nullptr;
}

bool ColumnShown(VControlTable* table, int32_t index) {
  xobject<VControlCol> column = table->GetColumn(index);
  // A missing column counts as not shown, and so does one whose width is -1; ColumnRoom walks on
  // past such columns.
  return column && column->GetWidth() != -1;
}

// The nearest cell left of column `from` (inclusive) that is not covered.
VControlBase* UncoveredLeftOf(VControlBase* row, int32_t from) {
  for (int32_t j = from; j >= 0; --j) {
    VControlBase* cell = CellIn(row, j);
    if (cell && !IsCovered(cell)) return cell;
  }
  return nullptr;
}

// The nearest cell above row `from` (inclusive) in the column that is not covered.
VControlBase* UncoveredAbove(VControlBase* table, int32_t from, int32_t column) {
  for (int32_t i = from; i >= 0; --i) {
    VControlBase* cell = CellAt(table, i, column);
    if (cell && !IsCovered(cell)) return cell;
  }
  return nullptr;
}

void ShrinkCellRight(VControlBase* row, int32_t b, int32_t s) {
  VControlBase* cell = CellIn(row, b);
  if (!cell) return;
  // The cell ends a covered run when it sits in the last column or its right neighbour is
  // uncovered; only then does a merged region's right edge lie on this column.
  const bool endsRun = b == row->GetChildCount() - 1 || !IsCovered(CellIn(row, b + 1));
  if (IsCovered(cell) && b >= 1 && endsRun) {
    VControlBase* owner = UncoveredLeftOf(row, b - 1);
    // The span owner loses the same width as the covered cell, so the region still ends where its
    // cells end. Example: owner at column 1 with ColSpan 2, covered cell at column 2 ending the
    // row; shrinking by 5 narrows both by 5.
    if (owner && ColSpan(owner) >= 2) ShrinkWidth(owner, s);
  }
  ShrinkWidth(cell, s);
}

void ShrinkCellBottom(VControlBase* table, int32_t r, int32_t c, int32_t s) {
  VControlBase* cell = CellAt(table, r, c);
  if (!cell) return;
  // The vertical form of the run test in ShrinkCellRight: the covered cell is the bottom of its
  // region when it is in the last row or the cell below is uncovered.
  const bool endsRun = r == table->GetChildCount() - 1 || !IsCovered(CellAt(table, r + 1, c));
  if (IsCovered(cell) && r >= 1 && endsRun) {
    VControlBase* owner = UncoveredAbove(table, r - 1, c);
    if (owner && RowSpan(owner) > 1) ShrinkHeight(owner, s);
  }
  ShrinkHeight(cell, s);
}

void ShrinkRowTop(VControlBase* row, int32_t s, bool keepTop) {
  for (int32_t j = 0; j < row->GetChildCount(); ++j) ShrinkHeight(CellIn(row, j), s);
  const VRect r = row->GetPosition();
  // keepTop false moves the row's top down by s so its bottom stays; keepTop true is used when the
  // table itself moves down. The height never drops below 0.
  row->SetPosition(r.left, keepTop ? r.top : r.top + s, r.width, std::max(0, r.height - s));
}

void ShrinkRowBottom(VControlBase* table, int32_t index, int32_t s) {
  VControlBase* row = RowAt(table, index);
  // Each cell goes through ShrinkCellBottom, so a span owner above loses height together with the
  // covered cell that ends its region.
  for (int32_t j = 0; j < row->GetChildCount(); ++j) ShrinkCellBottom(table, index, j, s);
  VRect r = row->GetPosition();
  // When the shrink is larger than the row, the top rises by the excess. Example: height 10, s 15:
  // the top moves up 5 and the height becomes 0.
  if (r.height < s) r.top -= s - r.height;
  row->SetPosition(r.left, r.top, r.width, std::max(0, r.height - s));
}

// How far rows may give way, walking from `first` by `step` and stopping after
// the first row that shows a cell.
int32_t RowRoom(VControlBase* table, int32_t first, int32_t step) {
  int32_t room = 0;
  // Example: walking up from row 3 where rows 3 and 2 report GetHeight -1 and row 1 does not, room
  // is the position heights of rows 3, 2 and 1 added together.
  for (int32_t i = first; i >= 0 && i < table->GetChildCount(); i += step) {
    VControlBase* row = RowAt(table, i);
    room += Height(row);
    if (row->GetHeight() != -1) break;
  }
  return room;
}

int32_t ColumnRoom(VControlTable* table, int32_t first, int32_t step) {
  int32_t room = 0;
  // Widths come from the first row's cells, the row ColumnCount uses; columns that are not shown
  // are added and passed, and the first shown column is added and ends the walk.
  for (int32_t j = first; j >= 0 && j < ColumnCount(table); j += step) {
    room += Width(CellAt(table, 0, j));
    if (ColumnShown(table, j)) break;
  }
  return room;
}

// A shrinking delta (negative) limited by the room behind it.
int32_t LimitShrink(int32_t a, int32_t room) { return a + room < 0 ? -room : a; }

int32_t TableLeftEdge(VControlTable* table, int32_t a, bool trial) {
  if (trial) return 0;
  const int32_t rows = table->GetChildCount();
  if (a < 0) {
    // Growing leftwards: the table's left moves by a and it widens by -a; each row widens by -a,
    // its first cell takes the extra width and its later cells move right by -a.
    Adjust(table, a, 0, -a, 0);
    for (int32_t i = 0; i < rows; ++i) {
      VControlBase* row = RowAt(table, i);
      Adjust(row, 0, 0, -a, 0);
      for (int32_t j = 0; j < row->GetChildCount(); ++j) {
        if (j == 0) Adjust(CellIn(row, j), 0, 0, -a, 0);
        else Adjust(CellIn(row, j), -a, 0, 0, 0);
      }
    }
    return a;
  }
  // Example: first column shown and 10 wide, a 25: d becomes 10.
  const int32_t d = std::min(a, ColumnRoom(table, 0, 1));
  int32_t remaining = d;
  int32_t j = 0;
  // A column is shrunk whenever remaining is still positive at its start, so the column where the
  // run ends is shrunk too, and every shrunk column loses the full d; j is left at the first
  // column not shrunk.
  for (; remaining > 0 && j < ColumnCount(table); ++j) {
    remaining -= Width(CellAt(table, 0, j));
    for (int32_t i = 0; i < rows; ++i) ShrinkWidth(CellAt(table, i, j), d);
  }
  for (int32_t i = 0; i < rows; ++i) {
    VControlBase* row = RowAt(table, i);
    // Cells after the shrunk columns move left by d, rows narrow by d, and the table moves right
    // by d while narrowing by d, so its right edge keeps its place.
    for (int32_t k = j; k < ColumnCount(table); ++k) Adjust(CellIn(row, k), -d, 0, 0, 0);
    Adjust(row, 0, 0, -d, 0);
  }
  Adjust(table, d, 0, -d, 0);
  return a;
}

int32_t TableRightEdge(VControlTable* table, int32_t a) {
  const int32_t rows = table->GetChildCount();
  if (a > 0) {
    Adjust(table, 0, 0, a, 0);
    for (int32_t i = 0; i < rows; ++i) {
      VControlBase* row = RowAt(table, i);
      Adjust(row, 0, 0, a, 0);
      const int32_t last = row->GetChildCount() - 1;
      VControlBase* cell = CellIn(row, last);
      Adjust(cell, 0, 0, a, 0);
      // If the widened last cell is covered, the uncovered cell left of it that spans columns
      // widens as well, so the merged region reaches the new edge.
      if (IsCovered(cell)) {
        VControlBase* owner = UncoveredLeftOf(row, last - 1);
        if (owner && ColSpan(owner) > 1) Adjust(owner, 0, 0, a, 0);
      }
    }
    return a;
  }
  const int32_t columns = ColumnCount(table);
  // a of 0 also takes this branch: d is 0, the loop does not run and nothing changes size.
  const int32_t d = LimitShrink(a, ColumnRoom(table, columns - 1, -1));
  const int32_t s = -d;
  int32_t remaining = s;
  for (int32_t j = columns - 1; remaining > 0 && j >= 0; --j) {
    remaining -= Width(CellAt(table, 0, j));
    // ShrinkCellRight, not a plain width change, so span owners whose region ends on a shrunk
    // column follow.
    for (int32_t i = 0; i < rows; ++i) ShrinkCellRight(RowAt(table, i), j, s);
  }
  // d is negative here: rows and table lose s of width while their left stays.
  for (int32_t i = 0; i < rows; ++i) Adjust(RowAt(table, i), 0, 0, d, 0);
  Adjust(table, 0, 0, d, 0);
  return a;
}

int32_t RowBoundary(VControlTable* table, int32_t m, int32_t a) {
  VControlBase* row = RowAt(table, m);
  VControlBase* above = RowAt(table, m - 1);
  if (a < 0) {
    // Moving the boundary up: rows above shrink at their bottoms, limited by what rows m-1 and
    // upwards can give; row m then moves up by -d and it and its cells grow by -d.
    const int32_t d = LimitShrink(a, RowRoom(table, m - 1, -1));
    int32_t remaining = -d;
    for (int32_t i = m - 1; remaining > 0 && i >= 0; --i) {
      remaining -= Height(RowAt(table, i));
      ShrinkRowBottom(table, i, -d);
    }
    Adjust(row, 0, d, 0, -d);
    for (int32_t j = 0; j < row->GetChildCount(); ++j) Adjust(CellIn(row, j), 0, 0, 0, -d);
    return a;
  }
  // Moving the boundary down: rows from m shrink at their tops and move down, limited by the room
  // below; the row above and its cells grow by d.
  const int32_t d = std::min(a, RowRoom(table, m, 1));
  int32_t remaining = d;
  for (int32_t i = m; remaining > 0 && i < table->GetChildCount(); ++i) {
    remaining -= Height(RowAt(table, i));
    ShrinkRowTop(RowAt(table, i), d, false);
  }
  Adjust(above, 0, 0, 0, d);
  for (int32_t j = 0; j < above->GetChildCount(); ++j) {
    VControlBase* cell = CellIn(above, j);
    Adjust(cell, 0, 0, 0, d);
    // A covered cell above an uncovered one ends a vertical run on this boundary, so the region's
    // owner grows with it.
    if (IsCovered(cell) && !IsCovered(CellIn(row, j))) {
      VControlBase* owner = UncoveredAbove(table, m - 1, j);
      if (owner && RowSpan(owner) > 1) Adjust(owner, 0, 0, 0, d);
    }
  }
  return a;
}

}  // namespace

// ---- VControlTable ----

int32_t VControlTable::MoveLeftEdge(int32_t delta, bool trial) {
  return GetChildCount() ? GetChildAt(0)->MoveLeftEdge(delta, trial) : 0;
}

int32_t VControlTable::MoveRightEdge(int32_t delta, bool trial) {
  return GetChildCount() ? GetChildAt(0)->MoveRightEdge(delta, trial) : 0;
}

int32_t VControlTable::MoveTopEdge(int32_t a, bool trial) {
  if (a == 0) return 0;
  // A trial answers a as given, before any room limit.
  if (trial) return a;
  const int32_t rows = GetChildCount();
  if (a < 0) {
    // Growing upwards: the table's top moves by a and it grows by -a; row 0 and its cells take the
    // height, and later rows move down by -a.
    Adjust(this, 0, a, 0, -a);
    for (int32_t i = 0; i < rows; ++i) {
      VControlBase* row = RowAt(this, i);
      if (i == 0) {
        Adjust(row, 0, 0, 0, -a);
        for (int32_t j = 0; j < row->GetChildCount(); ++j) Adjust(CellIn(row, j), 0, 0, 0, -a);
      } else {
        Adjust(row, 0, -a, 0, 0);
      }
    }
    return a;
  }
  // Shrunk rows keep their tops because the table itself moves down by d; rows after them move up
  // by d.
  const int32_t d = std::min(a, RowRoom(this, 0, 1));
  int32_t remaining = d;
  int32_t i = 0;
  for (; remaining > 0 && i < rows; ++i) {
    remaining -= Height(RowAt(this, i));
    ShrinkRowTop(RowAt(this, i), d, true);
  }
  for (; i < rows; ++i) Adjust(RowAt(this, i), 0, -d, 0, 0);
  Adjust(this, 0, d, 0, -d);
  return a;
}

int32_t VControlTable::MoveBottomEdge(int32_t a, bool trial) {
  if (a == 0) return 0;
  if (trial) return a;
  const int32_t rows = GetChildCount();
  if (a > 0) {
    Adjust(this, 0, 0, 0, a);
    // With no rows only the table grows.
    if (rows == 0) return a;
    VControlBase* last = RowAt(this, rows - 1);
    Adjust(last, 0, 0, 0, a);
    for (int32_t j = 0; j < last->GetChildCount(); ++j) {
      VControlBase* cell = CellIn(last, j);
      Adjust(cell, 0, 0, 0, a);
      // A covered cell in the last row widens the region owning it too, found by looking up its
      // column.
      if (IsCovered(cell)) {
        VControlBase* owner = UncoveredAbove(this, rows - 1, j);
        if (owner && RowSpan(owner) > 1) Adjust(owner, 0, 0, 0, a);
      }
    }
    return a;
  }
  // Shrinking from the bottom is limited by what the last rows, walked upwards, can give.
  const int32_t d = LimitShrink(a, RowRoom(this, rows - 1, -1));
  int32_t remaining = -d;
  for (int32_t i = rows - 1; remaining > 0 && i >= 0; --i) {
    remaining -= Height(RowAt(this, i));
    ShrinkRowBottom(this, i, -d);
  }
  Adjust(this, 0, 0, 0, d);
  return a;
}

// ---- VControlRow ----

int32_t VControlRow::MoveLeftEdge(int32_t delta, bool trial) {
  int32_t index = -1;
  // Any row's left edge is the table's left edge; a zero move or a row without cells answers 0.
  VControlTable* table = delta != 0 && GetChildCount() > 0 ? TableOfRow(this, index) : nullptr;
  return table ? TableLeftEdge(table, delta, trial) : 0;
}

int32_t VControlRow::MoveRightEdge(int32_t delta, bool) {
  int32_t index = -1;
  VControlTable* table = delta != 0 && GetChildCount() > 0 ? TableOfRow(this, index) : nullptr;
  return table ? TableRightEdge(table, delta) : 0;
}

int32_t VControlRow::MoveTopEdge(int32_t delta, bool trial) {
  int32_t index = -1;
  VControlTable* table = delta != 0 ? TableOfRow(this, index) : nullptr;
  if (!table) return 0;
  // Row 0's top is the table's top; any other row's top is its boundary with the row above.
  return index == 0 ? table->MoveTopEdge(delta, trial) : RowBoundary(table, index, delta);
}

int32_t VControlRow::MoveBottomEdge(int32_t delta, bool trial) {
  int32_t index = -1;
  VControlTable* table = delta != 0 ? TableOfRow(this, index) : nullptr;
  if (!table) return 0;
  if (index == table->GetChildCount() - 1) return table->MoveBottomEdge(delta, trial);
  // A row's bottom, unless it is the last, is the next row's top, so both reach the same
  // RowBoundary call.
  return table->GetChildAt(index + 1)->MoveTopEdge(delta, trial);
}

// ---- VControlCell ----

int32_t VControlCell::MoveLeftEdge(int32_t delta, bool trial) {
  VControlTable* table = TableOfCell(this);
  if (!table) return 0;
  const int32_t i = ColumnIndex(this);
  // The first column's left edge is the table's, reached through the row.
  if (i == 0) return GetParent()->MoveLeftEdge(delta, trial);
  xobject<VControlCol> column = table->GetColumn(i);
  return column ? column->MoveLeftEdge(delta, trial) : 0;
}

int32_t VControlCell::MoveRightEdge(int32_t delta, bool trial) {
  VControlTable* table = TableOfCell(this);
  if (!table) return 0;
  const int32_t i = ColumnIndex(this);
  // Example: an uncovered cell at column 1 with ColSpan 3 gives last 3; in a row of 4 cells the
  // move goes to the table's right edge, otherwise to column 4's left edge.
  const int32_t last = !IsCovered(this) && ColSpan(this) > 1 ? i + ColSpan(this) - 1 : i;
  if (last + 1 == GetParent()->GetChildCount()) return GetParent()->MoveRightEdge(delta, trial);
  xobject<VControlCol> column = table->GetColumn(last + 1);
  return column ? column->MoveLeftEdge(delta, trial) : 0;
}

int32_t VControlCell::MoveTopEdge(int32_t delta, bool trial) {
  xobject<VControlBase> row = GetParent();
  return IsRow(row.get()) ? row->MoveTopEdge(delta, trial) : 0;
}

int32_t VControlCell::MoveBottomEdge(int32_t delta, bool trial) {
  xobject<VControlBase> row = GetParent();
  return IsRow(row.get()) ? row->MoveBottomEdge(delta, trial) : 0;
}

// ---- VControlCol ----

int32_t VControlCol::MoveLeftEdge(int32_t a, bool trial) {
  // A column's left edge is the boundary between cells index-1 (n) and index (x) in each row;
  // column 0 has none.
  if (a == 0 || index < 1 || !table) return 0;
  const int32_t rows = table->GetChildCount();
  // d starts beyond any real width, so each row's limit can only bring it nearer to zero and the
  // tightest row decides.
  int32_t d = a > 0 ? 999999999 : -999999999;
  for (int32_t r = 0; r < rows; ++r) {
    VControlBase* row = RowAt(table.get(), r);
    VControlBase* x = CellIn(row, index);
    VControlBase* n = CellIn(row, index - 1);
    if (!x || !n) continue;
    int32_t room = 0;
    if (a < 0) {
      // A covered neighbour gives way as far as the cells of its region do.
      for (int32_t j = index - 1; j >= 0; --j) {
        VControlBase* cell = CellIn(row, j);
        room += Width(cell);
        if (!IsCovered(cell)) break;
      }
      // Example: a -30 with a neighbour region of 10 and 15 gives room 25 and d -25, unless
      // another row allows less.
      d = std::max(d, LimitShrink(a, room));
    } else {
      for (int32_t j = index; j < row->GetChildCount(); ++j) {
        VControlBase* cell = CellIn(row, j);
        if (j > index && !IsCovered(cell)) break;
        room += Width(cell);
        // Moving right, an uncovered x gives its own width; a covered x gives the widths of its
        // run up to the next uncovered cell, which is not counted.
        if (!IsCovered(x)) break;
      }
      d = std::min(d, std::min(a, room));
    }
  }
  // A trial answers the delta all rows allow, without changing anything.
  if (trial) return d;
  for (int32_t r = 0; r < rows; ++r) {
    VControlBase* row = RowAt(table.get(), r);
    VControlBase* x = CellIn(row, index);
    VControlBase* n = CellIn(row, index - 1);
    if (!x || !n) continue;
    const bool xCovered = IsCovered(x);
    if (!xCovered) {
      Adjust(x, d, 0, -d, 0);
    } else if (d > 0) {
      int32_t remaining = d;
      for (int32_t j = index; remaining >= 1 && j < row->GetChildCount(); ++j) {
        VControlBase* cell = CellIn(row, j);
        if (!IsCovered(cell)) continue;
        const VRect was = cell->GetPosition();
        // Covered cells each move right by what is left and narrow by it, never below 0. Example:
        // d 15 over covered widths 10 and 20: the first moves 15 and becomes 0 wide, leaving 5;
        // the second moves 5 and becomes 15 wide.
        cell->SetPosition(was.left + remaining, was.top, std::max(0, was.width - remaining), was.height);
        remaining -= was.width;
      }
    }
    if (IsCovered(n)) {
      VControlBase* owner = nullptr;
      // Looks left from n for the owner of its span, stopping at the first uncovered cell that
      // owns none.
      for (int32_t j = index - 1; j >= 0; --j) {
        VControlBase* cell = CellIn(row, j);
        if (IsSpanOwner(cell)) {
          owner = cell;
          break;
        }
        if (!IsCovered(cell)) break;
      }
      if (owner) {
        // When x is covered too, the boundary lies inside the owner's region and its width stays;
        // otherwise the owner widens by d.
        if (!xCovered) Adjust(owner, 0, 0, d, 0);
      } else {
        Adjust(n, 0, 0, d, 0);
      }
    } else if (!(IsSpanOwner(n) && xCovered)) {
      Adjust(n, 0, 0, d, 0);
    }
  }
  return 0;
}

// The table family's structure: span properties, columns, sizes, moves and bounds.
#include "studio/model/table_controls.h"

#include <algorithm>

namespace table_spans {

// The kind is decided by the draw-style text rather than by the C++ type; a null control is none
// of the three kinds.
bool IsCell(const VControlBase* control) { return control && control->GetDrawStyle() == "cell"; }
bool IsRow(const VControlBase* control) { return control && control->GetDrawStyle() == "row"; }
bool IsTable(const VControlBase* control) { return control && control->GetDrawStyle() == "table"; }

// A nonzero "Spaned" marks a cell as covered by another cell's merged region.
bool IsCovered(VControlBase* cell) { return cell && cell->GetPropInt("Spaned") != 0; }
namespace {

// A span from a file may reach past the table or below 1; it is used as far as
// the table goes, and the property keeps its text until an edit writes it.
int32_t WithinRoom(int32_t span, const VControlBase* owner, const VControlBase* line) {
  // Span 3 for the child at index 2 of a 4-child line gives min(3, 2) = 2; a span of 1 or less, or
  // an owner not found in the line, gives 1.
  if (span <= 1 || !line) return 1;
  const int32_t index = line->IndexOfChild(owner);
  return index < 0 ? 1 : std::min(span, line->GetChildCount() - index);
}

}  // namespace

int32_t RowSpan(VControlBase* cell) {
  if (!cell) return 0;
  xobject<VControlBase> row = cell->GetParent();
  xobject<VControlBase> table = row ? row->GetParent() : nullptr;
  // The row span is clipped by the row's place among the table's rows, so a cell in the last row
  // always reads 1.
  return WithinRoom(cell->GetPropInt("RowSpan"), row.get(), table.get());
}

int32_t ColSpan(VControlBase* cell) {
  if (!cell) return 0;
  return WithinRoom(cell->GetPropInt("ColSpan"), cell, cell->GetParent().get());
}

bool IsSpanOwner(VControlBase* cell) {
  // A covered cell is never an owner, whatever its span properties hold; an owner's span must
  // still exceed 1 after clipping.
  return cell && !IsCovered(cell) && (ColSpan(cell) > 1 || RowSpan(cell) > 1);
}

void SetRowSpan(VControlBase* cell, int32_t rowSpan) { cell->GetProp("RowSpan")->SetInt(rowSpan); }
void SetColSpan(VControlBase* cell, int32_t colSpan) { cell->GetProp("ColSpan")->SetInt(colSpan); }
void SetSpaned(VControlBase* cell, bool spaned) { cell->GetProp("Spaned")->Value().SetBool(spaned); }

void SetSpan(VControlBase* cell, bool spaned, int32_t colSpan, int32_t rowSpan) {
  SetSpaned(cell, spaned);
  SetColSpan(cell, colSpan);
  SetRowSpan(cell, rowSpan);
}

VControlBase* CellIn(VControlBase* row, int32_t column) {
  if (!row || column < 0 || column >= row->GetChildCount()) return nullptr;
  return row->GetChildAt(column).get();
}

// Rows are the table's children, so the same bounds-checked lookup serves for them.
VControlBase* RowAt(VControlBase* table, int32_t row) { return CellIn(table, row); }

VControlBase* CellAt(VControlBase* table, int32_t row, int32_t column) { return CellIn(RowAt(table, row), column); }

VControlBase* RegionOwner(VControlBase* table, int32_t r, int32_t c) {
  // The scan runs from (r, c) upward and leftward, nearest row first. With an owner at (0,0)
  // spanning 2 by 2, a query at (1,1) passes the covered cells (1,1), (1,0) and (0,1), then
  // returns (0,0), since 0+2 > 1 on both axes.
  for (int32_t i = r; i >= 0; --i) {
    for (int32_t j = c; j >= 0; --j) {
      VControlBase* cell = CellAt(table, i, j);
      if (IsSpanOwner(cell) && i + RowSpan(cell) > r && j + ColSpan(cell) > c) return cell;
    }
  }
  return nullptr;
}

VControlTable* TableOfCell(VControlBase* cell) {
  if (!cell) return nullptr;
  xobject<VControlBase> row = cell->GetParent();
  if (!IsRow(row.get())) return nullptr;
  // A row whose parent is not a VControlTable object gives null.
  return dynamic_cast<VControlTable*>(row->GetParent().get());
}

void Adjust(VControlBase* control, int32_t dLeft, int32_t dTop, int32_t dWidth, int32_t dHeight) {
  if (!control) return;
  const VRect r = control->GetPosition();
  // The deltas are added without clamping, unlike the two shrinks below, which stop at 0: width 5
  // shrunk by 8 becomes 0.
  control->SetPosition(r.left + dLeft, r.top + dTop, r.width + dWidth, r.height + dHeight);
}

void ShrinkWidth(VControlBase* control, int32_t amount) {
  if (!control) return;
  const VRect r = control->GetPosition();
  control->SetPosition(r.left, r.top, std::max(0, r.width - amount), r.height);
}

void ShrinkHeight(VControlBase* control, int32_t amount) {
  if (!control) return;
  const VRect r = control->GetPosition();
  control->SetPosition(r.left, r.top, r.width, std::max(0, r.height - amount));
}

}  // namespace table_spans

using namespace table_spans;

namespace {

// Width and height changes go through the edges so that shared boundaries move.
void SetBoundsByEdges(VControlBase* control, const VRect& rect) {
  const VRect now = control->GetPosition();
  // When the size is unchanged, the edges are left alone and the whole control moves by the
  // offset.
  if (rect.width == now.width && rect.height == now.height) {
    control->Move(rect.left - now.left, rect.top - now.top, false);
    return;
  }
  // Each edge moves by the change in its own value: left 10 to 12 moves the left edge by 2, and
  // width 50 to 40 moves the right edge by -10.
  if (rect.left != now.left) control->MoveLeftEdge(rect.left - now.left, false);
  if (rect.top != now.top) control->MoveTopEdge(rect.top - now.top, false);
  if (rect.height != now.height) control->MoveBottomEdge(rect.height - now.height, false);
  if (rect.width != now.width) control->MoveRightEdge(rect.width - now.width, false);
}

// Running minimum over the values that are not -1; -1 until one is seen.
template <class Values>
int32_t SmallestShown(int32_t start, Values values) {
  int32_t smallest = start;
  bool seen = false;
  values([&](int32_t value) {
    // Covered cells report -1 and are skipped. Heights 20, -1 and 15 give 15, and a value above
    // the start never wins.
    if (value == -1) return;
    seen = true;
    smallest = std::min(smallest, value);
  });
  return seen ? smallest : -1;
}

}  // namespace

// ---- VControlTable ----

void VControlTable::SetBounds(const VRect& rect) { SetBoundsByEdges(this, rect); }

xobject<VControlCol> VControlTable::GetColumn(int32_t index) {
  const int32_t rows = GetChildCount();
  // The column count comes from the first row alone; cells missing from shorter rows become null
  // entries.
  if (rows == 0 || index < 0 || index >= GetChildAt(0)->GetChildCount()) return {};
  xobject<VControlCol> column(new VControlCol(this, index));
  // Every row adds one entry, so cells keeps index r for row r.
  for (int32_t r = 0; r < rows; ++r) column->cells.Append(CellAt(this, r, index));
  return column;
}

// ---- VControlRow ----

void VControlRow::SetBounds(const VRect& rect) { SetBoundsByEdges(this, rect); }

VRect VControlRow::Move(int32_t, int32_t, bool) {
  xobject<VControlBase> table = GetParent();
  // The offsets are ignored and nothing moves; a row that has cells inside a table reports the
  // table's rectangle.
  if (IsTable(table.get()) && GetChildCount() > 0) return table->GetPosition();
  return GetPosition();
}

int32_t VControlRow::GetHeight() {
  return SmallestShown(9999999, [this](auto take) {
    for (int32_t i = 0; i < GetChildCount(); ++i) take(GetChildAt(i)->GetHeight());
  });
}

// ---- VControlCell ----

void VControlCell::SetBounds(const VRect& rect) { SetBoundsByEdges(this, rect); }

VRect VControlCell::Move(int32_t, int32_t, bool) {
  xobject<VControlBase> row = GetParent();
  if (IsRow(row.get())) {
    xobject<VControlBase> table = row->GetParent();
    // A cell inside a row with a parent reports that parent's rectangle instead of moving.
    if (table) return table->GetPosition();
  }
  return GetPosition();
}

int32_t VControlCell::GetWidth() { return IsCovered(this) ? -1 : GetPosition().width; }

int32_t VControlCell::GetHeight() { return IsCovered(this) ? -1 : GetPosition().height; }

xobject<VControlBase> VControlCell::GetSpanOwner() {
  // An uncovered cell owns a region only if a clipped span exceeds 1, so a span cut back to 1
  // counts as plain.
  if (!IsCovered(this)) return (RowSpan(this) > 1 || ColSpan(this) > 1) ? this : nullptr;
  // A covered cell keeps no link to its owner: the owner is the one whose region
  // reaches this cell, searched above and to the left.
  xobject<VControlBase> row = GetParent();
  VControlTable* table = TableOfCell(this);
  if (!table) return {};
  // The search starts at this cell's own row and column; being covered, the cell cannot match
  // itself.
  return RegionOwner(table, table->IndexOfChild(row.get()), row->IndexOfChild(this));
}

// ---- VControlCol ----

int32_t VControlCol::GetWidth() {
  return SmallestShown(999999, [this](auto take) {
    // Null entries from short rows are skipped here, and covered cells are skipped by their -1.
    for (VControlBase* cell : cells) {
      if (cell) take(cell->GetWidth());
    }
  });
}

int32_t VControlCol::GetHeight() {
  return SmallestShown(999999, [this](auto take) {
    for (VControlBase* cell : cells) {
      if (cell) take(cell->GetHeight());
    }
  });
}

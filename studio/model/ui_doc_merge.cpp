// Merging a rectangle of table cells into one and splitting it again.
#include <algorithm>

#include "studio/model/table_controls.h"
#include "studio/model/ui_doc.h"

using namespace table_spans;

const char* const CUIDoc::kMergeOverlapMessage = "选中的单元格中有的已经合并，请先取消旧的合并。";

// Selected cells are located by row index and child index, and the bounding box of them is merged,
// including unselected cells inside it. Example: selected cells (1, 1) and (2, 3) merge rows 1 to
// 2 and columns 1 to 3.
CUIDoc::MergeResult CUIDoc::MergeCells() {
  VControlBase* primary = primary_.get();
  VControlTable* table = IsCell(primary) ? TableOfCell(primary) : nullptr;
  if (!table) return kMergeNothing;
  // These are sentinels. A maximum still at -1 means no cell of this table is selected.
  int32_t minColumn = 99999999, minRow = 9999999, maxColumn = -1, maxRow = -1;
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    VControlBase* row = RowAt(table, r);
    for (int32_t c = 0; c < row->GetChildCount(); ++c) {
      if (!IsSelected(CellIn(row, c))) continue;
      minColumn = std::min(minColumn, c);
      maxColumn = std::max(maxColumn, c);
      minRow = std::min(minRow, r);
      maxRow = std::max(maxRow, r);
    }
  }
  if (maxColumn == -1 || maxRow == -1 || maxColumn < minColumn || maxRow < minRow) return kMergeNothing;
  // Any cell in the box that is covered or already spans more than one cell refuses the whole
  // merge before anything changes.
  for (int32_t r = minRow; r <= maxRow; ++r) {
    for (int32_t c = minColumn; c <= maxColumn; ++c) {
      VControlBase* cell = CellAt(table, r, c);
      if (cell && (IsCovered(cell) || ColSpan(cell) > 1 || RowSpan(cell) > 1)) return kMergeOverlaps;
    }
  }
  VControlBase* owner = CellAt(table, minRow, minColumn);
  if (!owner) return kMergeNothing;
  const VRect ownerAbsolute = owner->GetAbsoluteRect();
  VRect ownerRect = owner->GetPosition();
  for (int32_t r = minRow; r <= maxRow; ++r) {
    for (int32_t c = minColumn; c <= maxColumn; ++c) {
      VControlBase* cell = CellAt(table, r, c);
      if (!cell) continue;
      // The top-left cell becomes the region's owner with the box's spans, and every other cell in
      // the box is marked covered.
      if (cell == owner) SetSpan(cell, false, maxColumn - minColumn + 1, maxRow - minRow + 1);
      else SetSpan(cell, true, 1, 1);
      const VRect absolute = cell->GetAbsoluteRect();
      // The width and height come from absolute edges of the far cells, so the result is
      // independent of row offsets; the owner keeps its own left and top.
      if (r == minRow && c == maxColumn) ownerRect.width = absolute.left + absolute.width - ownerAbsolute.left;
      if (r == maxRow && c == maxColumn) ownerRect.height = absolute.top + absolute.height - ownerAbsolute.top;
    }
  }
  owner->SetPosition(ownerRect.left, ownerRect.top, ownerRect.width, ownerRect.height);
  return kMerged;
}

// Works only on the primary when it owns a region. Every cell in the region's rows and columns
// loses its covered mark, and the owner shrinks back to one cell.
void CUIDoc::UnmergeCells() {
  VControlBase* owner = primary_.get();
  if (!IsCell(owner) || IsCovered(owner)) return;
  // It goes on when the region is more than one row high or more than one column wide.
  if (RowSpan(owner) <= 1 && ColSpan(owner) < 2) return;
  xobject<VControlBase> row = owner->GetParent();
  xobject<VControlBase> table = row ? row->GetParent() : nullptr;
  if (!table) return;
  const int32_t rs = RowSpan(owner);
  const int32_t cs = ColSpan(owner);
  const int32_t c = row->IndexOfChild(owner);
  const int32_t r = table->IndexOfChild(row.get());
  for (int32_t i = r; i < r + rs; ++i) {
    VControlBase* spanned = RowAt(table.get(), i);
    if (!spanned) continue;
    if (i == r) {
      const VRect own = owner->GetPosition();
      // The owner's height goes back to the height of its own row.
      owner->SetPosition(own.left, own.top, own.width, spanned->GetPosition().height);
    }
    for (int32_t j = c; j < c + cs; ++j) {
      VControlBase* cell = CellIn(spanned, j);
      if (!cell) continue;
      SetSpan(cell, false, 1, 1);
      if (j == c + 1) {
        const VRect own = owner->GetPosition();
        // The owner's width ends where the next cell in its row begins. Example: an owner at left
        // 0 with the next cell at 80 gets width 80. With a single column, the width stays as it
        // was.
        owner->SetPosition(own.left, own.top, cell->GetPosition().left - own.left, own.height);
      }
    }
  }
  SetSpan(owner, false, 1, 1);
}

// Inserting and deleting table rows and columns. Merged regions that a new row
// or column crosses grow with it; those a deleted one crosses shrink.
#include <algorithm>
#include <set>

#include "studio/model/table_controls.h"
#include "studio/model/ui_doc.h"

using namespace table_spans;

namespace {

// The row a cell or row command works on; null outside a table.
VControlBase* CommandRow(VControlBase* control) {
  // A row is used as it is, and a cell gives its parent.
  if (IsRow(control)) return control;
  if (IsCell(control)) return control->GetParent().get();
  return nullptr;
}

void Place(VControlBase* control, int32_t left, int32_t top, int32_t width, int32_t height) {
  control->SetPosition(left, top, width, height);
}

// The old rectangle is read here, so the record has to be built before the control's position
// changes.
xobject<UndoData> GeometryRecord(VControlBase* control, const VRect& newRect) {
  xobject<UndoData> record(new UndoData(UndoData::kGeometry));
  record->control = control;
  record->oldRect = control->GetPosition();
  record->newRect = newRect;
  return record;
}

// Both values are stored as decimal text.
xobject<UndoData> ValueRecord(VControlBase* control, int32_t valueKind, int32_t oldValue, int32_t newValue) {
  xobject<UndoData> record(new UndoData(UndoData::kPropertyValue));
  record->control = control;
  record->valueKind = valueKind;
  record->oldValue = sstring::FromFormat("%d", oldValue);
  record->newValue = sstring::FromFormat("%d", newValue);
  return record;
}

}  // namespace

// Gives null when there are no definitions or no definition of that type.
xobject<VControlBase> CUIDoc::CreateFromDefinition(const char* type) const {
  if (!definitions_) return {};
  xobject<SConfig::SBody> definition = definitions_->FindDefinition(type);
  return definition ? CreateControlFromDefinition(*definition) : nullptr;
}

// Every new control is created before any is added, so a missing definition leaves the table as it
// was. No undo step is recorded.
void CUIDoc::InsertTableRow(bool below, const xobject<VControlBase>& control) {
  VControlBase* reference = CommandRow(control.get());
  xobject<VControlBase> table = reference ? reference->GetParent() : nullptr;
  if (!IsTable(table.get())) return;
  const int32_t R = table->IndexOfChild(reference);
  if (R < 0) return;
  const VRect referenceRect = reference->GetPosition();
  const int32_t H = referenceRect.height;
  xobject<VControlBase> fresh = CreateFromDefinition("Row");
  if (!fresh) return;
  std::vector<xobject<VControlBase>> cells;
  for (int32_t j = 0; j < reference->GetChildCount(); ++j) {
    xobject<VControlBase> cell = CreateFromDefinition("Cell");
    if (!cell) return;
    cells.push_back(cell);
  }
  // The new row has the reference row's height H and sits at the reference's top when inserted
  // above, or at its bottom when inserted below.
  Place(fresh.get(), referenceRect.left, referenceRect.top + (below ? H : 0), referenceRect.width, H);
  for (int32_t j = 0; j < reference->GetChildCount(); ++j) {
    VControlBase* model = CellIn(reference, j);
    const VRect m = model->GetPosition();
    int32_t width = m.width;
    // A cell that spans columns gives the new cell only the distance to its next cell. Example: an
    // owner at absolute 0 spanning two cells with the next cell at 100 gives width 100.
    if (ColSpan(model) > 1 && CellIn(reference, j + 1)) {
      width = CellIn(reference, j + 1)->GetAbsoluteRect().left - model->GetAbsoluteRect().left;
    }
    fresh->AddChild(cells[j]);
    Place(cells[j].get(), m.left, 0, width, H);
  }

  // Regions that continue below the row above the new one take the new row in.
  const int32_t aboveIndex = below ? R : R - 1;
  // There is no row above when inserting above row 0.
  if (aboveIndex >= 0) {
    // G advances inside the loop, passing over all the columns of a region at once.
    for (int32_t G = 0; G < fresh->GetChildCount();) {
      VControlBase* K = CellAt(table.get(), aboveIndex, G);
      VControlBase* owner = nullptr;
      if (RowSpan(K) > 1 && !IsCovered(K)) owner = K;
      else if (IsCovered(K)) owner = RegionOwner(table.get(), aboveIndex, G);
      // A covered cell no region reaches, or a region one row high, covers nothing new.
      if (!owner || RowSpan(owner) <= 1) {
        ++G;
        continue;
      }
      // The owner grows by one row and by H. The new row's cells under its columns are marked
      // covered, and end is at least G + 1, so the loop always moves on.
      SetRowSpan(owner, RowSpan(owner) + 1);
      Adjust(owner, 0, 0, 0, H);
      const int32_t ownerColumn = owner == K ? G : owner->GetParent()->IndexOfChild(owner);
      const int32_t end = std::max(G + 1, ownerColumn + ColSpan(owner));
      for (; G < end; ++G) {
        if (VControlBase* covered = CellIn(fresh.get(), G)) SetSpaned(covered, true);
      }
    }
  }

  // Later rows move down by H before the new row goes in, so the new row keeps its place; then the
  // table grows by H.
  for (int32_t i = below ? R + 1 : R; i < table->GetChildCount(); ++i) Adjust(RowAt(table.get(), i), 0, H, 0, 0);
  table->InsertChild(fresh, below ? R + 1 : R);
  Adjust(table.get(), 0, 0, 0, H);
}

void CUIDoc::InsertTableColumn(bool right, const xobject<VControlBase>& control) {
  // W is the narrowest width in a neighbouring reference column. Example: with five cells, c 2
  // inserted to the right uses column 3, c 4 uses 4, and c 0 inserted to the left uses 0. No undo
  // step is recorded.
  VControlTable* table = IsCell(control.get()) ? TableOfCell(control.get()) : nullptr;
  if (!table) return;
  VControlBase* cellRow = control->GetParent().get();
  const int32_t c = cellRow->IndexOfChild(control.get());
  const int32_t last = cellRow->GetChildCount() - 1;
  const int32_t at = right ? c + 1 : c;
  const int32_t referenceColumn = right ? (c == last ? c : c + 1) : (c == 0 ? 0 : c - 1);
  int32_t W = 99999999;
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    if (VControlBase* cell = CellAt(table, r, referenceColumn)) W = std::min(W, cell->GetPosition().width);
  }
  std::vector<xobject<VControlBase>> cells;
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    xobject<VControlBase> cell = CreateFromDefinition("Cell");
    if (!cell) return;
    cells.push_back(cell);
  }
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    VControlBase* row = RowAt(table, r);
    const VRect rowRect = row->GetPosition();
    const int32_t count = row->GetChildCount();
    if (at >= count) {
      // A short row (damaged file) gets its new cell at its end.
      row->AddChild(cells[r]);
      Place(cells[r].get(), right ? rowRect.width : 0, 0, W, rowRect.height);
    } else {
      // The new cell takes the left of the cell it displaces, and that cell and the ones after it
      // shift right by W.
      const int32_t left = CellIn(row, at)->GetPosition().left;
      for (int32_t j = at; j < count; ++j) Adjust(CellIn(row, j), W, 0, 0, 0);
      row->InsertChild(cells[r], at);
      Place(cells[r].get(), right || c != 0 ? left : 0, 0, W, rowRect.height);
    }
    // Each row, and then the table, widens by W.
    Adjust(row, 0, 0, W, 0);
  }
  Adjust(table, 0, 0, W, 0);

  // Regions that reach the column before the new one take the new column in, in
  // every row they span.
  if (at == 0 || at == RowAt(table, 0)->GetChildCount() - 1) return;
  // The widened set makes an owner that spans several rows grow only once, while the new cell is
  // still marked covered in each row the region spans.
  std::set<VControlBase*> widened;
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    VControlBase* l = CellAt(table, r, at - 1);
    VControlBase* n = CellAt(table, r, at);
    // Rows where the new cell went to the end are skipped.
    if (!l || !n || n != cells[r].get()) continue;
    VControlBase* owner = IsCovered(l) ? RegionOwner(table, r, at - 1) : (ColSpan(l) > 1 ? l : nullptr);
    if (!owner || ColSpan(owner) <= 1) continue;
    if (widened.insert(owner).second) {
      Adjust(owner, 0, 0, W, 0);
      // A span from a file that reached past the row already counts the new column.
      VControlBase* ownerRow = owner->GetParent().get();
      const int32_t room = ownerRow->GetChildCount() - ownerRow->IndexOfChild(owner);
      // The span is capped at the number of cells from the owner to the end of its row.
      SetColSpan(owner, std::min(ColSpan(owner) + 1, room));
    }
    SetSpaned(n, true);
  }
}

// Refuses to delete the last row. Every change, and the removal of the row itself, is recorded,
// then added as one undo group.
void CUIDoc::DeleteTableRow(const xobject<VControlBase>& control) {
  xobject<VControlBase> row = CommandRow(control.get());
  xobject<VControlBase> table = row ? row->GetParent() : nullptr;
  if (!IsTable(table.get()) || table->GetChildCount() < 2) return;
  const int32_t R = table->IndexOfChild(row.get());
  if (R < 0) return;
  const int32_t H = row->GetPosition().height;
  std::vector<xobject<UndoData>> records;
  for (int32_t i = 0; i < row->GetChildCount();) {
    VControlBase* cell = CellIn(row.get(), i);
    const int32_t rs = RowSpan(cell);
    const int32_t cs = ColSpan(cell);
    if (!IsCovered(cell) && (rs > 1 || cs > 1)) {
      // B is the cell in the same column of the next row. It takes over the region, one row
      // shorter.
      VControlBase* B = CellAt(table.get(), R + 1, i);
      if (rs > 1 && B) {
        records.push_back(ValueRecord(B, VPropValue::kInt, RowSpan(B), rs - 1));
        SetRowSpan(B, rs - 1);
        SetColSpan(B, cs);
        records.push_back(ValueRecord(B, VPropValue::kBool, IsCovered(B) ? 1 : 0, 0));
        SetSpaned(B, false);
        const VRect o = cell->GetPosition();
        // B is placed at the old owner's row-relative top; its row moves up by H below, so it
        // lands where the owner was.
        const VRect next{o.left, o.top, o.width, o.height - H};
        records.push_back(GeometryRecord(B, next));
        B->SetPosition(next.left, next.top, next.width, next.height);
      }
      // The columns of the region in this row are skipped, and max keeps the loop moving on a span
      // of zero.
      i += std::max(cs, 1);
      continue;
    }
    if (IsCovered(cell)) {
      VControlBase* owner = RegionOwner(table.get(), R, i);
      // A region reaching down from above loses one row and H of height.
      if (owner && RowSpan(owner) > 1) {
        const VRect o = owner->GetPosition();
        const VRect next{o.left, o.top, o.width, o.height - H};
        records.push_back(GeometryRecord(owner, next));
        owner->SetPosition(next.left, next.top, next.width, next.height);
        records.push_back(ValueRecord(owner, VPropValue::kInt, RowSpan(owner), RowSpan(owner) - 1));
        SetRowSpan(owner, RowSpan(owner) - 1);
      }
      ++i;
      while (i < row->GetChildCount() && IsCovered(CellIn(row.get(), i))) ++i;
      continue;
    }
    ++i;
  }
  // Rows after the deleted one move up by H, and the table shrinks by H.
  for (int32_t i = R + 1; i < table->GetChildCount(); ++i) {
    VControlBase* moved = RowAt(table.get(), i);
    VRect next = moved->GetPosition();
    next.top -= H;
    records.push_back(GeometryRecord(moved, next));
    moved->SetPosition(next.left, next.top, next.width, next.height);
  }
  VRect shorter = table->GetPosition();
  shorter.height -= H;
  records.push_back(GeometryRecord(table.get(), shorter));
  table->SetPosition(shorter.left, shorter.top, shorter.width, shorter.height);
  xobject<UndoData> deleted(new UndoData(UndoData::kDeleted));
  deleted->control = row;
  records.push_back(deleted);
  table->RemoveChild(row);
  undo_->AddUndoGroup(records);
}

// Refuses when the command cell's row holds fewer than two cells. W is the narrowest cell in the
// column. No undo step is recorded.
void CUIDoc::DeleteTableColumn(const xobject<VControlBase>& control) {
  VControlTable* table = IsCell(control.get()) ? TableOfCell(control.get()) : nullptr;
  if (!table || control->GetParent()->GetChildCount() < 2) return;
  const int32_t c = control->GetParent()->IndexOfChild(control.get());
  xobject<VControlCol> column = table->GetColumn(c);
  if (!column) return;
  int32_t W = 99999999;
  for (VControlBase* cell : column->cells) {
    if (cell) W = std::min(W, cell->GetPosition().width);
  }
  const int32_t rows = column->cells.GetCount();
  for (int32_t k = 0; k < rows;) {
    VControlBase* cell = column->cells[k];
    const int32_t rs = RowSpan(cell);
    const int32_t cs = ColSpan(cell);
    if (cell && !IsCovered(cell) && (rs > 1 || cs > 1)) {
      // The right neighbour N takes over a region that spans columns, one column narrower. Its
      // width runs to the owner's absolute right edge. Example: an owner at 0 that is 300 wide,
      // with N at 100, gives 200.
      VControlBase* N = CellAt(table, k, c + 1);
      if (cs > 1 && N) {
        SetColSpan(N, cs - 1);
        if (rs > 1) SetRowSpan(N, rs);
        SetSpaned(N, false);
        const VRect o = cell->GetPosition();
        const VRect absolute = cell->GetAbsoluteRect();
        const int32_t nLeft = N->GetAbsoluteRect().left;
        N->SetPosition(N->GetPosition().left, o.top, absolute.left + absolute.width - nLeft, o.height);
      }
      // The rows of the region are skipped.
      k += rs > 1 ? rs : 1;
      continue;
    }
    if (IsCovered(cell)) {
      VControlBase* owner = RegionOwner(table, k, c);
      // An owner to the left of the column shrinks by this cell's width and loses one column of
      // span.
      if (owner && ColSpan(owner) > 1 && owner->GetParent()->IndexOfChild(owner) < c) {
        Adjust(owner, 0, 0, -cell->GetPosition().width, 0);
        SetColSpan(owner, ColSpan(owner) - 1);
        // The region's lower rows share this one change.
        const int32_t ownerRow = table->IndexOfChild(owner->GetParent().get());
        k = std::max(k + 1, ownerRow + RowSpan(owner));
        continue;
      }
      ++k;
      while (k < rows && IsCovered(column->cells[k])) ++k;
      continue;
    }
    ++k;
  }
  for (int32_t r = 0; r < table->GetChildCount(); ++r) {
    VControlBase* row = RowAt(table, r);
    // In each row, later cells shift left by W, the column's cell is removed, and the row narrows
    // by W.
    for (int32_t j = c + 1; j < row->GetChildCount(); ++j) Adjust(CellIn(row, j), -W, 0, 0, 0);
    if (VControlBase* removed = CellIn(row, c)) row->RemoveChild(removed);
    Adjust(row, 0, 0, -W, 0);
  }
  Adjust(table, 0, 0, -W, 0);
}

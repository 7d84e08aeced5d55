// The table family: a table holds rows, a row holds cells, and merged regions
// live in three cell properties. Columns are snapshots made on demand.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/objarray.h"
#include "studio/model/control.h"

class VControlCol;

class VControlTable : public VControlBase {
 public:
  using VControlBase::VControlBase;
  ~VControlTable() override = default;

  void SetBounds(const VRect& rect) override;
  int32_t MoveLeftEdge(int32_t delta, bool trial) override;
  int32_t MoveRightEdge(int32_t delta, bool trial) override;
  int32_t MoveTopEdge(int32_t delta, bool trial) override;
  int32_t MoveBottomEdge(int32_t delta, bool trial) override;
  // Empty when there are no rows or the index is outside the first row.
  virtual xobject<VControlCol> GetColumn(int32_t index);
};

class VControlRow : public VControlBase {
 public:
  using VControlBase::VControlBase;
  ~VControlRow() override = default;

  void SetBounds(const VRect& rect) override;
  VRect Move(int32_t dx, int32_t dy, bool trial) override;
  int32_t MoveLeftEdge(int32_t delta, bool trial) override;
  int32_t MoveRightEdge(int32_t delta, bool trial) override;
  int32_t MoveTopEdge(int32_t delta, bool trial) override;
  int32_t MoveBottomEdge(int32_t delta, bool trial) override;
  // The lowest of the cells that are not covered; -1 when there is none.
  int32_t GetHeight() override;
};

class VControlCell : public VControlBase {
 public:
  using VControlBase::VControlBase;
  ~VControlCell() override = default;

  void SetBounds(const VRect& rect) override;
  VRect Move(int32_t dx, int32_t dy, bool trial) override;
  int32_t MoveLeftEdge(int32_t delta, bool trial) override;
  int32_t MoveRightEdge(int32_t delta, bool trial) override;
  int32_t MoveTopEdge(int32_t delta, bool trial) override;
  int32_t MoveBottomEdge(int32_t delta, bool trial) override;
  // -1 for a covered cell, so aggregates and edge moves pass over it.
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  // The cell whose merged region holds this one; itself for an owner, empty for
  // a plain cell or a covered cell no region reaches.
  virtual xobject<VControlBase> GetSpanOwner();
};

// Never part of the control tree; holds the cells of one column as they were.
class VControlCol : public VControlBase {
 public:
  VControlCol(VControlTable* table, int32_t index) : VControlBase("", "", false, false), table(table), index(index) {}
  ~VControlCol() override = default;

  // The boundary between this column and the one before it.
  int32_t MoveLeftEdge(int32_t delta, bool trial) override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;

  xobjarray<VControlBase> cells;  // one entry per row; null where a row is short
  xobject<VControlTable> table;
  int32_t index;
};

// Span properties and table lookups shared by the edge moves and the commands.
// Cells missing from short rows (damaged files) read as null and are skipped;
// spans read as 1 up to the rows and cells from the cell on.
namespace table_spans {

bool IsCell(const VControlBase* control);
bool IsRow(const VControlBase* control);
bool IsTable(const VControlBase* control);
bool IsCovered(VControlBase* cell);
int32_t RowSpan(VControlBase* cell);
int32_t ColSpan(VControlBase* cell);
bool IsSpanOwner(VControlBase* cell);
void SetSpan(VControlBase* cell, bool spaned, int32_t colSpan, int32_t rowSpan);
void SetRowSpan(VControlBase* cell, int32_t rowSpan);
void SetColSpan(VControlBase* cell, int32_t colSpan);
void SetSpaned(VControlBase* cell, bool spaned);

VControlBase* RowAt(VControlBase* table, int32_t row);
VControlBase* CellAt(VControlBase* table, int32_t row, int32_t column);
VControlBase* CellIn(VControlBase* row, int32_t column);
// The span owner whose merged region holds row r, column c; null when none does.
VControlBase* RegionOwner(VControlBase* table, int32_t r, int32_t c);
// The table of a cell (through its row); null when the cell is outside one.
VControlTable* TableOfCell(VControlBase* cell);

// Rectangle edits written back through SetPosition.
void Adjust(VControlBase* control, int32_t dLeft, int32_t dTop, int32_t dWidth, int32_t dHeight);
void ShrinkWidth(VControlBase* control, int32_t amount);
void ShrinkHeight(VControlBase* control, int32_t amount);

}  // namespace table_spans

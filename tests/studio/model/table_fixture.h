// A table of plain cells on a form, built from column widths and row heights.
#pragma once

#include <initializer_list>
#include <vector>

#include "model_fixtures.h"
#include "studio/model/table_controls.h"

// Positions are relative to the parent. The table sits at place's left and top inside a 1000 x
// 1000 form; each row sits at its running top across the full table width, and each cell at its
// running left within its row. For widths {40, 30} and heights {20}, the table is {10, 20, 70, 20}
// and the cells are {0, 0, 40, 20} and {40, 0, 30, 20}. Place's width and height are not used.
struct TableFixture {
  TableFixture(std::initializer_list<int32_t> widths, std::initializer_list<int32_t> heights,
               VRect place = {10, 20, 0, 0}) {
    form = MakeControl("Form", "form", {0, 0, 1000, 1000});
    int32_t total = 0;
    for (int32_t w : widths) total += w;
    int32_t tall = 0;
    for (int32_t h : heights) tall += h;
    table = AddControl(form, "Table", "table", {place.left, place.top, total, tall});
    int32_t top = 0;
    for (int32_t h : heights) {
      xobject<VControlBase> row = AddControl(table, "Row", "row", {0, top, total, h});
      int32_t left = 0;
      for (int32_t w : widths) {
        AddControl(row, "Cell", "cell", {left, 0, w, h});
        left += w;
      }
      top += h;
    }
  }
  VControlTable* Table() const { return static_cast<VControlTable*>(table.get()); }
  xobject<VControlBase> Row(int32_t r) const { return table->GetChildAt(r); }
  xobject<VControlBase> Cell(int32_t r, int32_t c) const { return Row(r)->GetChildAt(c); }
  VRect At(int32_t r, int32_t c) const { return Cell(r, c)->GetPosition(); }
  // Merges the rectangle between two corner cells as the designer does.
  CUIDoc::MergeResult Merge(CUIDoc& doc, int32_t r0, int32_t c0, int32_t r1, int32_t c1) const {
    doc.ClearSelection();
    doc.SetSelected(Cell(r0, c0), true);
    doc.SetSelected(Cell(r1, c1), true);
    // The first corner is made primary, yet TableMerge shows that the top-left cell of the
    // rectangle owns the result whichever corner comes first.
    doc.SetPrimary(Cell(r0, c0));
    return doc.MergeCells();
  }
  bool Covered(int32_t r, int32_t c) const { return table_spans::IsCovered(Cell(r, c).get()); }

  xobject<VControlBase> form;
  xobject<VControlBase> table;
};

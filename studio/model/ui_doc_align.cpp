// Alignment, sizing and spacing of the selected controls; each one undo step.
#include <algorithm>
#include <vector>

#include "studio/model/ui_doc.h"

// Reads the primary's GetPosition rectangle once and passes it, with each other selected control's
// current rectangle, to newRect. The result is applied with SetBounds and its old and new
// rectangles are kept, so all the changes go in as one undo group. The primary itself never moves.
template <class NewRect>
void CUIDoc::AlignToPrimary(NewRect newRect) {
  // Without a primary control nothing changes and no undo group is added.
  if (!primary_) return;
  const VRect p = primary_->GetPosition();
  std::vector<xobject<UndoData>> records;
  for (const xobject<VControlBase>& control : GetSelection()) {
    if (control.get() == primary_.get()) continue;
    xobject<UndoData> record(new UndoData(UndoData::kGeometry));
    record->control = control;
    record->oldRect = control->GetPosition();
    record->newRect = newRect(p, record->oldRect);
    control->SetBounds(record->newRect);
    records.push_back(record);
  }
  undo_->AddUndoGroup(records);
  SetModified(true);
}

void CUIDoc::AlignLeft() {
  AlignToPrimary([](const VRect& p, const VRect& c) { return VRect{p.left, c.top, c.width, c.height}; });
}

void CUIDoc::AlignCentersVertical() {
  AlignToPrimary([](const VRect& p, const VRect& c) {
    // Centres on the primary's centre with truncating division: p.left 10, p.width 100 gives a
    // centre of 60, so a control 30 wide gets left 60 - 15 = 45.
    return VRect{p.left + p.width / 2 - c.width / 2, c.top, c.width, c.height};
  });
}

void CUIDoc::AlignRight() {
  AlignToPrimary([](const VRect& p, const VRect& c) {
    // Right edges meet: p.left 10 and p.width 100 end at 110, so a control 30 wide gets left 80.
    return VRect{p.left + p.width - c.width, c.top, c.width, c.height};
  });
}

void CUIDoc::AlignTop() {
  AlignToPrimary([](const VRect& p, const VRect& c) { return VRect{c.left, p.top, c.width, c.height}; });
}

void CUIDoc::AlignCentersHorizontal() {
  AlignToPrimary([](const VRect& p, const VRect& c) {
    return VRect{c.left, p.top + p.height / 2 - c.height / 2, c.width, c.height};
  });
}

void CUIDoc::AlignBottom() {
  AlignToPrimary([](const VRect& p, const VRect& c) {
    return VRect{c.left, p.top + p.height - c.height, c.width, c.height};
  });
}

void CUIDoc::MakeSameWidth() {
  AlignToPrimary([](const VRect& p, const VRect& c) { return VRect{c.left, c.top, p.width, c.height}; });
}

void CUIDoc::MakeSameHeight() {
  AlignToPrimary([](const VRect& p, const VRect& c) { return VRect{c.left, c.top, c.width, p.height}; });
}

void CUIDoc::MakeSameSize() {
  AlignToPrimary([](const VRect& p, const VRect& c) { return VRect{c.left, c.top, p.width, p.height}; });
}

void CUIDoc::SpaceEvenlyHorizontal() { SpaceEvenly(true); }

void CUIDoc::SpaceEvenlyVertical() { SpaceEvenly(false); }

// Sorts the selection by absolute start, then lays each control after the one before it with one
// shared gap; the first control in order never moves.
void CUIDoc::SpaceEvenly(bool horizontal) {
  struct Placed {
    xobject<VControlBase> control;
    int32_t start;  // absolute left (top)
    int32_t size;   // absolute width (height)
  };
  std::vector<Placed> placed;
  int32_t sum = 0;
  for (const xobject<VControlBase>& control : GetSelection()) {
    const VRect r = control->GetAbsoluteRect();
    Placed entry{control, horizontal ? r.left : r.top, horizontal ? r.width : r.height};
    // An equal start goes before the controls already placed.
    auto at = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return entry.start <= p.start; });
    // This is an insertion sort: find_if stops at the first control whose start is at least the
    // new one's, and the entry goes in before it.
    placed.insert(at, entry);
    sum += entry.size;
  }
  const int32_t n = static_cast<int32_t>(placed.size());
  // With fewer than two controls there is nothing to space, and no undo group is added.
  if (n < 2) return;
  // Divided by the number of controls, not of gaps: the last control ends short
  // of its old far edge, as the command always has.
  const int32_t gap = (placed.back().start + placed.back().size - placed.front().start - sum) / n;
  std::vector<xobject<UndoData>> records;
  for (int32_t i = 1; i < n; ++i) {
    // This reads the previous control's parent-relative position after its own move in the last
    // pass, so the placements chain one after another.
    const VRect prev = placed[i - 1].control->GetPosition();
    const xobject<VControlBase>& control = placed[i].control;
    xobject<UndoData> record(new UndoData(UndoData::kGeometry));
    record->control = control;
    record->oldRect = control->GetPosition();
    VRect next = record->oldRect;
    if (horizontal) {
      next.left = prev.left + prev.width + gap;
    } else {
      next.top = prev.top + prev.height + gap;
    }
    record->newRect = next;
    control->SetBounds(next);
    records.push_back(record);
  }
  undo_->AddUndoGroup(records);
  SetModified(true);
}

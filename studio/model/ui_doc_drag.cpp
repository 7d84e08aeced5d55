// Moving and resizing with the mouse: previews, alignment guides, snapping and
// the rubber band.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "studio/model/ui_doc.h"

namespace {

constexpr int32_t kGuideReach = 8;     // a distance below this shows a guide
constexpr int32_t kGuideOverhang = 14;  // guides reach this far beyond both rectangles

// These map handle codes to the edges they drag: 2 top-left, 3 top, 4 top-right, 5 right, 6
// bottom-right, 7 bottom, 8 bottom-left and 9 left.
bool MovesLeft(int32_t code) { return code == 2 || code == 8 || code == 9; }
bool MovesRight(int32_t code) { return code == 4 || code == 5 || code == 6; }
bool MovesTop(int32_t code) { return code == 2 || code == 3 || code == 4; }
bool MovesBottom(int32_t code) { return code == 6 || code == 7 || code == 8; }

// Candidates of one guide: the nearest control, a later one winning a tie.
struct Nearest {
  bool found = false;
  int32_t distance = 0;
  VRect rect;
  // Only the whole rectangle of the winner is kept, not which of its edges was near, so TrackDrag
  // finds that edge again with EdgeNear.
  void Offer(int32_t d, const VRect& r) {
    if (d >= kGuideReach) return;
    if (!found || d <= distance) {
      found = true;
      distance = d;
      rect = r;
    }
  }
};

// The edge of c (its start or its end) within reach of the position; -1 marks none.
bool EdgeNear(int32_t start, int32_t size, int32_t position, int32_t& edge) {
  // The start is tried first, so when both edges of the control are within reach, the guide goes
  // through the start.
  if (std::abs(start - position) < kGuideReach) {
    edge = start;
    return true;
  }
  if (std::abs(start + size - position) < kGuideReach) {
    edge = start + size;
    return true;
  }
  return false;
}

// The vertical line at x runs from the higher top of the two rectangles to the lower bottom, plus
// 14 each way. Example: tops 100 and 130 with bottoms 120 and 140 give 86 to 154.
VLine VerticalGuide(int32_t x, const VRect& c, const VRect& r) {
  return {x, std::min(c.top, r.top) - kGuideOverhang, x,
          std::max(c.top + c.height, r.top + r.height) + kGuideOverhang};
}

VLine HorizontalGuide(int32_t y, const VRect& c, const VRect& r) {
  return {std::min(c.left, r.left) - kGuideOverhang, y,
          std::max(c.left + c.width, r.left + r.width) + kGuideOverhang, y};
}

}  // namespace

// Returns an absolute rectangle and leaves the control untouched. Table cells and rows are first
// widened to the table lines their handle drags, and then the delta is applied.
VRect CUIDoc::PreviewDrag(const xobject<VControlBase>& control, int32_t code, int32_t dx, int32_t dy) {
  VRect r = control->GetAbsoluteRect();
  const sstring drawstyle = control->GetDrawStyle();
  xobject<VControlBase> parent = control->GetParent();
  // A cell's or row's edges are table lines: the preview shows what they move.
  if (drawstyle == "cell" && parent && parent->GetParent()) {
    const VRect w = parent->GetAbsoluteRect();
    const VRect t = parent->GetParent()->GetAbsoluteRect();
    switch (code) {
      case 2: r.width = t.left + t.width - r.left; r.height = t.top + t.height - r.top; break;
      case 3: case 7: r = w; break;
      case 4: r.left = t.left; r.top = w.top; r.height = t.top + t.height - w.top; break;
      case 5: case 9: r.top = t.top; r.height = t.height; break;
      case 6: case 8:
        r.width += r.left - t.left;
        r.height += r.top - t.top;
        r.left = t.left;
        r.top = t.top;
        break;
      default: break;
    }
  } else if (drawstyle == "row" && parent) {
    // For a row, t is the table. Right and left handles preview the whole table, and corner
    // handles stretch the row to the table's top or bottom.
    const VRect t = parent->GetAbsoluteRect();
    switch (code) {
      case 2: case 4: r.height = t.top + t.height - r.top; break;
      case 5: case 9: r = t; break;
      case 6: case 8: r.height += r.top - t.top; r.top = t.top; break;
      default: break;
    }
  }
  // Edges that move left or up shift the origin and shrink the size by the same amount. Example:
  // code 2 with dx 5 and dy -3 on {10, 10, 50, 40} gives {15, 7, 45, 43}.
  switch (code) {
    case 1: r.left += dx; r.top += dy; break;
    case 2: r.left += dx; r.width -= dx; r.top += dy; r.height -= dy; break;
    case 3: r.top += dy; r.height -= dy; break;
    case 4: r.width += dx; r.top += dy; r.height -= dy; break;
    case 5: r.width += dx; break;
    case 6: r.width += dx; r.height += dy; break;
    case 7: r.height += dy; break;
    case 8: r.left += dx; r.width -= dx; r.height += dy; break;
    case 9: r.left += dx; r.width -= dx; break;
    default: break;
  }
  return r;
}

VRect CUIDoc::ApplyDragDelta(const xobject<VControlBase>& control, int32_t code, bool trial, int32_t dx,
                             int32_t dy) {
  // A trial returns the absolute preview with nothing changed. Otherwise the edges of the control
  // are moved through its own Move methods.
  if (trial) return PreviewDrag(control, code, dx, dy);
  switch (code) {
    case 1: control->Move(dx, dy, false); break;
    case 2: control->MoveLeftEdge(dx, false); control->MoveTopEdge(dy, false); break;
    case 3: control->MoveTopEdge(dy, false); break;
    case 4: control->MoveRightEdge(dx, false); control->MoveTopEdge(dy, false); break;
    case 5: control->MoveRightEdge(dx, false); break;
    case 6: control->MoveRightEdge(dx, false); control->MoveBottomEdge(dy, false); break;
    case 7: control->MoveBottomEdge(dy, false); break;
    case 8: control->MoveLeftEdge(dx, false); control->MoveBottomEdge(dy, false); break;
    case 9: control->MoveLeftEdge(dx, false); break;
    default: break;
  }
  // Snapping runs only when a single control is selected. The result is the parent-relative
  // position, unlike the absolute trial rectangle.
  if (GetSelectionCount() == 1) SnapToGuides(control, code);
  return control->GetPosition();
}

// The s values are signed distances from the control's edges to the guide lines, measured from a
// guide's left for vertical guides and its top for horizontal ones. Only guides that are set are
// used.
void CUIDoc::SnapToGuides(const xobject<VControlBase>& control, int32_t code) {
  const VRect r = control->GetAbsoluteRect();
  const VLine& left = guides_[kLeftGuide];
  const VLine& right = guides_[kRightGuide];
  const VLine& top = guides_[kTopGuide];
  const VLine& bottom = guides_[kBottomGuide];
  const int32_t sL = r.left - left.left;
  const int32_t sR = r.left + r.width - right.left;
  const int32_t sT = r.top - top.top;
  const int32_t sB = r.top + r.height - bottom.top;
  // A body move snaps on a single axis only. A later guide beats an earlier one of equal distance,
  // except that the left guide never wins a tie. Example: sL 3 and sT -3 tie, so the top guide
  // wins and the control moves down 3.
  if (code == 1) {
    // One axis only: the smallest offset wins, a later candidate on a tie.
    bool chosen = false, vertical = false;
    int32_t offset = 0;
    auto offer = [&](bool set, int32_t s, bool onY, bool winsTie) {
      if (!set) return;
      if (!chosen || std::abs(s) < std::abs(offset) || (winsTie && std::abs(s) == std::abs(offset))) {
        chosen = true;
        // The offset is the negated distance, so the move lands the edge on the line. Example:
        // left 103 with a guide at 100 gives sL 3, and the control moves by -3.
        offset = -s;
        vertical = onY;
      }
    };
    offer(IsGuideSet(kLeftGuide), sL, false, false);
    offer(IsGuideSet(kRightGuide), sR, false, true);
    offer(IsGuideSet(kTopGuide), sT, true, true);
    offer(IsGuideSet(kBottomGuide), sB, true, true);
    if (chosen) control->Move(vertical ? 0 : offset, vertical ? offset : 0, false);
    return;
  }
  // A resize snaps each edge its handle drags, independently, so a corner handle can snap on both
  // axes.
  if (MovesLeft(code) && IsGuideSet(kLeftGuide)) control->MoveLeftEdge(-sL, false);
  if (MovesRight(code) && IsGuideSet(kRightGuide)) control->MoveRightEdge(-sR, false);
  if (MovesTop(code) && IsGuideSet(kTopGuide)) control->MoveTopEdge(-sT, false);
  if (MovesBottom(code) && IsGuideSet(kBottomGuide)) control->MoveBottomEdge(-sB, false);
}

// Rebuilds the four guides on each call from the primary's previewed rectangle for the
// press-to-current delta, using the hovered handle code. Any control that is selected is left out
// as a candidate.
void CUIDoc::TrackDrag() {
  if (!form_ || !primary_) return;
  ClearGuides();
  const VRect r = ApplyDragDelta(primary_, hover_.code, true, current_.x - press_.x, current_.y - press_.y);
  Nearest nearLeft, nearRight, nearTop, nearBottom;
  std::vector<xobject<VControlBase>> controls;
  CollectControls(controls, form_);
  for (const xobject<VControlBase>& control : controls) {
    if (control.get() == primary_.get() || IsSelected(control.get())) continue;
    const VRect c = control->GetAbsoluteRect();
    // Each guide compares one edge of the preview with both edges of the candidate, so an edge can
    // meet either side of the candidate.
    nearLeft.Offer(std::abs(c.left - r.left), c);
    nearLeft.Offer(std::abs(c.left + c.width - r.left), c);
    nearRight.Offer(std::abs(c.left + c.width - (r.left + r.width)), c);
    nearRight.Offer(std::abs(c.left - (r.left + r.width)), c);
    nearTop.Offer(std::abs(c.top - r.top), c);
    nearTop.Offer(std::abs(c.top + c.height - r.top), c);
    nearBottom.Offer(std::abs(c.top + c.height - (r.top + r.height)), c);
    nearBottom.Offer(std::abs(c.top - (r.top + r.height)), c);
  }
  int32_t edge = 0;
  // EdgeNear finds the candidate's edge within reach again, and the guide is drawn through that
  // edge, not through the dragged edge.
  if (nearLeft.found && EdgeNear(nearLeft.rect.left, nearLeft.rect.width, r.left, edge)) {
    guides_[kLeftGuide] = VerticalGuide(edge, nearLeft.rect, r);
  }
  if (nearRight.found && EdgeNear(nearRight.rect.left, nearRight.rect.width, r.left + r.width, edge)) {
    guides_[kRightGuide] = VerticalGuide(edge, nearRight.rect, r);
  }
  if (nearTop.found && EdgeNear(nearTop.rect.top, nearTop.rect.height, r.top, edge)) {
    guides_[kTopGuide] = HorizontalGuide(edge, nearTop.rect, r);
  }
  if (nearBottom.found && EdgeNear(nearBottom.rect.top, nearBottom.rect.height, r.top + r.height, edge)) {
    guides_[kBottomGuide] = HorizontalGuide(edge, nearBottom.rect, r);
  }
}

// Normalises the band from the press and current points. Example: a press at (50, 40) with the
// current point at (10, 60) gives {10, 40, 40, 20}.
void CUIDoc::SelectInRubberBand() {
  ClearSelection();
  if (!form_) return;
  const VRect band{std::min(press_.x, current_.x), std::min(press_.y, current_.y), std::abs(current_.x - press_.x),
                   std::abs(current_.y - press_.y)};
  SelectInsideRect(form_, band);
}

// Walks depth first with inclusive bounds. Every control that lies wholly inside the band is
// selected, and the last one visited becomes the primary.
void CUIDoc::SelectInsideRect(const xobject<VControlBase>& control, const VRect& band) {
  const VRect r = control->GetAbsoluteRect();
  if (r.left >= band.left && r.left + r.width <= band.left + band.width && r.top >= band.top &&
      r.top + r.height <= band.top + band.height) {
    SetSelected(control, true);
    SetPrimary(control);
  }
  for (int32_t i = 0; i < control->GetChildCount(); ++i) SelectInsideRect(control->GetChildAt(i), band);
}

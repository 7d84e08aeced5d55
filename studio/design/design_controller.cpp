/*
 * Turns design view input into edits of a CUIDoc and tells a DesignHost what to show. The mouse
 * handlers share the document's press point, current point, button-down flag and hover hit:
 * OnLeftDown sets them, OnMouseMove tracks the drag and the cursor, and OnLeftUp applies a move or
 * resize as one undo group or selects by rubber band, then resets both points to (-1,-1).
 * RunCommand filters each id through HandlesCommand and IsCommandEnabled. It then sends the id to
 * a document operation, the order and table helpers, or the deletion and clipboard methods.
 */
#include "studio/design/design_controller.h"

#include <cstdlib>
#include <vector>

#include "platform/trace.h"
#include "studio/design/command_ids.h"
#include "studio/design/controls_clipboard.h"
#include "studio/design/drawstyle.h"

const char* const kConfirmDeleteQuestion = "是否删除选中的控件？";
const char* const kConfirmDeleteKeyQuestion = "是否删除选定的控件？";
const char* const kConfirmDeleteRowQuestion = "是否删除行？";
const char* const kConfirmDeleteColumnQuestion = "是否删除列？";
const char* const kShiftMouseUpTrace = "\r\nShift mouse up";

namespace {

// A point counts as set only when both coordinates are non-negative; the handlers store (-1,-1) to
// mean that no press is in progress.
bool IsSet(VPoint point) { return point.x >= 0 && point.y >= 0; }

bool SamePoint(VPoint a, VPoint b) { return a.x == b.x && a.y == b.y; }

bool Is(const xobject<VControlBase>& control, const char* drawstyle) { return HasDrawStyle(control.get(), drawstyle); }

bool IsAlignCommand(int32_t id) { return id >= cmd::kAlignFirst && id <= cmd::kAlignLast && id != 32871; }

bool IsOrderCommand(int32_t id) {
  return id == cmd::kOrderForward || id == cmd::kOrderBack || id == cmd::kOrderFirst || id == cmd::kOrderLast;
}

}  // namespace

// Hit codes 2 to 9 come in pairs that share a cursor, for example 2 and 6 both give the NWSE
// arrows; any other code gives the plain arrow.
DesignCursor CursorForHit(int32_t code) {
  switch (code) {
    case 2:
    case 6: return DesignCursor::kSizeNWSE;
    case 3:
    case 7: return DesignCursor::kSizeNS;
    case 4:
    case 8: return DesignCursor::kSizeNESW;
    case 5:
    case 9: return DesignCursor::kSizeWE;
    default: return DesignCursor::kArrow;
  }
}

// The type name must match exactly; any other type yields an empty path, which OnDoubleClick takes
// as nothing to open.
sstring CodePropertyOf(const sstring& type) {
  if (type == "Vyrkel" || type == "JavaScript" || type == "Html") return "Code";
  if (type == "Button") return "Events/OnClick";
  if (type == "Form") return "Events/OnLoad";
  return {};
}

// ---- mouse ----

void DesignController::OnLeftDown(const MouseInput& input) {
  const VPoint point{input.x, input.y};
  const ControlHit hit = doc_.HitTest(input.x, input.y);
  if (const xobject<VControlBase> control = hit.control) {
    if (input.shift) {
      // A band may start over a control.
      doc_.SetButtonDown(true);
      doc_.SetPressPoint(point);
    }
    // A click on a tab button switches the active page before selection; the child count check
    // keeps SelectTabStrip from dividing by zero.
    if (Is(control, "tab") && control->GetChildCount() > 0) SelectTabStrip(control, input.x, input.y);
    doc_.SetPressPoint(point);
    doc_.SetCurrentPoint(point);
    // With Ctrl held, a click toggles the control in the selection: an unselected control is added
    // and a selected one is removed. Without Ctrl, an unselected control replaces the selection,
    // while a selected one leaves the selection intact so that several controls can be dragged
    // together.
    if (doc_.IsSelected(control.get())) {
      doc_.SetPrimary(control);
      if (input.ctrl) {
        doc_.SetSelected(control, false);
        host_.Invalidate();
      }
      host_.ShowProperties(control);
    } else {
      if (!input.ctrl) doc_.ClearSelection();
      doc_.SetSelected(control, true);
      host_.ShowProperties(control);
      host_.Invalidate();
    }
  } else {
    // A press on empty surface starts a rubber band; OnMouseMove and OnLeftUp read the button-down
    // flag to treat the gesture as a band rather than a drag.
    host_.ShowProperties({});
    doc_.SetButtonDown(true);
    doc_.SetPressPoint(point);
    doc_.SetCurrentPoint(point);
    if (doc_.GetSelectionCount() > 0) doc_.ClearSelection();
    host_.Invalidate();
  }
  // The hover hit stored here is the code OnLeftUp resizes by, because OnMouseMove stops updating
  // it once a drag is under way.
  doc_.SetHover(hit);
}

void DesignController::SelectTabStrip(const xobject<VControlBase>& tab, int32_t x, int32_t y) {
  const VRect rect = tab->GetAbsoluteRect();
  const int32_t buttons = tab->GetPropInt("ButtonHeight");
  const int32_t count = tab->GetChildCount();
  // The strip is split into equal slots. With a 300-pixel tab and 3 pages each slot is 100 wide,
  // so an x 150 pixels past the left edge picks page 1. A point on a shared boundary goes to the
  // lower index, because the loop tests the slots in order with both ends inclusive.
  const int32_t width = rect.width / count;
  // Only the button row, ButtonHeight pixels tall at the top of the tab, reacts.
  if (y < rect.top || y > rect.top + buttons) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t left = rect.left + i * width;
    if (left <= x && x <= left + width) {
      tab->SetPropInt("ActiveIndex", i);
      return;
    }
  }
}

void DesignController::OnMouseMove(const MouseInput& input) {
  const VPoint point{input.x, input.y};
  if (input.leftDown) {
    doc_.SetCurrentPoint(point);
    // A locked document still records the current point, so the band and the moved test below keep
    // working, but no drag tracking runs.
    if (!doc_.IsLocked()) doc_.TrackDrag();
  }
  const VPoint press = doc_.GetPressPoint();
  const bool moved = input.leftDown && IsSet(press) && !SamePoint(doc_.GetCurrentPoint(), press);
  // During a control drag the cursor and the hover hit are frozen, so the handle grabbed at the
  // press is the one applied on release even if the pointer crosses other controls.
  const bool dragging = moved && !doc_.IsButtonDown() && doc_.GetHover().code != ControlHit::kNothing;
  if (!dragging) {
    const ControlHit hit = doc_.HitTest(input.x, input.y);
    host_.SetCursor(CursorForHit(hit.code));
    doc_.SetHover(hit);
  }
  // The view repaints only while a band or drag is live; plain hovering changes only the cursor.
  if (doc_.IsButtonDown() || moved) host_.Invalidate();
}

void DesignController::OnLeftUp(const MouseInput& input) {
  if (input.shift) platform::TraceText(kShiftMouseUpTrace);
  const VPoint press = doc_.GetPressPoint();
  // The displacement is measured from the press, not from the last move. A press at (10,10) and a
  // release at (11,11) give dx = dy = 1, which is under the threshold, so nothing moves.
  const int32_t dx = input.x - press.x, dy = input.y - press.y;
  // A movement of one pixel is taken for a shaky click.
  if (!doc_.IsLocked() && !doc_.IsButtonDown() && IsSet(press) && !SamePoint(doc_.GetCurrentPoint(), press) &&
      (std::abs(dx) > 1 || std::abs(dy) > 1)) {
    std::vector<xobject<UndoData>> records;
    const int32_t code = doc_.GetHover().code;
    // Each selected control gets a geometry record holding its rectangle before and after the same
    // hover code and delta are applied. The records go in as one undo group, so a single undo
    // reverts the whole drag.
    for (const xobject<VControlBase>& control : doc_.GetSelection()) {
      xobject<UndoData> record(new UndoData(UndoData::kGeometry));
      record->control = control;
      record->oldRect = control->GetPosition();
      doc_.ApplyDragDelta(control, code, false, dx, dy);
      record->newRect = control->GetPosition();
      records.push_back(record);
    }
    if (!records.empty()) {
      doc_.GetUndoMgr()->AddUndoGroup(records);
      host_.MarkModified();
    }
  }
  // A band ends here: the release point becomes its far corner, the controls inside it are
  // selected, and the grid shows the new primary.
  if (doc_.IsButtonDown()) {
    doc_.SetCurrentPoint({input.x, input.y});
    doc_.SelectInRubberBand();
    doc_.SetButtonDown(false);
    ShowPrimary();
  }
  // Resetting the points to (-1,-1) makes IsSet fail, so moves after the release are not taken for
  // a drag.
  doc_.SetPressPoint({-1, -1});
  doc_.SetCurrentPoint({-1, -1});
  doc_.ClearGuides();
  if (const xobject<VControlBase> form = doc_.GetForm()) form->LayoutChildren();
  host_.Invalidate();
}

void DesignController::CancelGesture() {
  // This is the same reset as a release, but no geometry is applied and no band selection is made.
  doc_.SetButtonDown(false);
  doc_.SetPressPoint({-1, -1});
  doc_.SetCurrentPoint({-1, -1});
  doc_.ClearGuides();
  host_.Invalidate();
}

void DesignController::OnDoubleClick() {
  const xobject<VControlBase> primary = doc_.GetPrimary();
  if (!primary) return;
  const sstring path = CodePropertyOf(primary->GetType());
  if (!path.empty()) host_.OpenCode(primary, path);
}

void DesignController::OnContextMenu(int32_t x, int32_t y) {
  // It sends a plain left press with no modifiers, so a right click on an unselected control
  // replaces the selection first.
  MouseInput input;
  input.x = x;
  input.y = y;
  input.leftDown = true;
  OnLeftDown(input);
}

void DesignController::OnDeleteKeyUp() {
  if (doc_.GetSelectionCount() == 0) return;
  if (host_.Confirm(kConfirmDeleteKeyQuestion)) DeleteSelection();
}

// ---- commands ----

bool DesignController::HandlesCommand(int32_t id) const {
  return IsAlignCommand(id) || IsOrderCommand(id) || (id >= cmd::kTableFirst && id <= cmd::kTableLast) ||
         id == cmd::kLockControls || id == cmd::kSelectParent || id == cmd::kDelete || id == cmd::kCopy ||
         id == cmd::kCut || id == cmd::kPaste || id == cmd::kCompile;
}

bool DesignController::IsCommandEnabled(int32_t id) const {
  const xobject<VControlBase> primary = doc_.GetPrimary();
  const bool cellOrRow = Is(primary, "cell") || Is(primary, "row");
  // Aligning needs at least two selected controls; ordering needs only a primary.
  if (IsAlignCommand(id)) return doc_.GetSelectionCount() > 1;
  if (IsOrderCommand(id)) return bool(primary);
  switch (id) {
    case cmd::kLockControls:
    case cmd::kSelectParent:
    case cmd::kPaste:
    case cmd::kCompile: return true;
    case cmd::kDelete:
    case cmd::kCopy:
    case cmd::kCut: return doc_.GetSelectionCount() > 0;
    case cmd::kInsertRowAbove:
    case cmd::kInsertRowBelow:
    case cmd::kDeleteRow: return cellOrRow;
    case cmd::kInsertColumnLeft:
    case cmd::kInsertColumnRight:
    case cmd::kDeleteColumn:
    case cmd::kMergeCells:
    case cmd::kUnmergeCells: return Is(primary, "cell");
    default: return false;
  }
}

bool DesignController::IsCommandChecked(int32_t id) const { return id == cmd::kLockControls && doc_.IsLocked(); }

bool DesignController::RunCommand(int32_t id) {
  // Disabled ids and ids the view does not handle both return false, so a caller can pass any menu
  // id here.
  if (!HandlesCommand(id) || !IsCommandEnabled(id)) return false;
  if (IsOrderCommand(id)) {
    MoveInCreationOrder(id);
    return true;
  }
  if (id >= cmd::kTableFirst && id <= cmd::kTableLast) return RunTableCommand(id);
  // Cases that break fall through to the shared repaint. Cases that return either repaint in their
  // own method or change nothing that is drawn.
  switch (id) {
    case cmd::kAlignLeft: doc_.AlignLeft(); break;
    case cmd::kAlignRight: doc_.AlignRight(); break;
    case cmd::kAlignTop: doc_.AlignTop(); break;
    case cmd::kAlignBottom: doc_.AlignBottom(); break;
    case cmd::kAlignCentersHorizontal: doc_.AlignCentersHorizontal(); break;
    case cmd::kAlignCentersVertical: doc_.AlignCentersVertical(); break;
    case cmd::kSpaceHorizontal: doc_.SpaceEvenlyHorizontal(); break;
    case cmd::kSpaceVertical: doc_.SpaceEvenlyVertical(); break;
    case cmd::kSameWidth: doc_.MakeSameWidth(); break;
    case cmd::kSameHeight: doc_.MakeSameHeight(); break;
    case cmd::kSameSize: doc_.MakeSameSize(); break;
    case cmd::kLockControls: doc_.SetLocked(!doc_.IsLocked()); break;
    case cmd::kSelectParent: SelectParent(); return true;
    case cmd::kDelete: ConfirmDelete(); return true;
    case cmd::kCopy: CopySelection(); return true;
    case cmd::kCut:
      // Copying first lets the clipboard text hold the controls before they are removed.
      CopySelection();
      DeleteSelection();
      return true;
    case cmd::kPaste: Paste(); return true;
    case cmd::kCompile: host_.Generate(); return true;
    default: return false;
  }
  host_.Invalidate();
  return true;
}

void DesignController::MoveInCreationOrder(int32_t id) {
  const xobject<VControlBase> primary = doc_.GetPrimary();
  if (!primary || Is(primary, "form")) return;
  const xobject<VControlBase> parent = primary->GetParent();
  if (!parent) return;
  const int32_t index = parent->IndexOfChild(primary.get());
  const int32_t last = parent->GetChildCount() - 1;
  int32_t to = index;
  // Forward moves toward index 0 and Back toward the end. With four children and the primary at 2,
  // Forward gives 1, Back 3, First 0 and Last 3. At either end, Forward or Back leaves the index
  // unchanged, so nothing is done.
  if (id == cmd::kOrderForward && index > 0) to = index - 1;
  if (id == cmd::kOrderBack && index < last) to = index + 1;
  if (id == cmd::kOrderFirst) to = 0;
  if (id == cmd::kOrderLast) to = last;
  if (index < 0 || to == index) return;
  parent->RemoveChild(primary);
  // After the removal the list is one shorter, so an index equal to last is not below the count
  // and InsertChild appends the control, which puts it at the end.
  parent->InsertChild(primary, to);
  host_.MarkModified();
  host_.ShowProperties(primary);
  host_.Invalidate();
}

void DesignController::SelectParent() {
  const xobject<VControlBase> primary = doc_.GetPrimary();
  const xobject<VControlBase> parent = primary ? primary->GetParent() : xobject<VControlBase>();
  if (!parent) return;
  doc_.ClearSelection();
  doc_.SetSelected(parent, true);
  host_.ShowProperties(parent);
  host_.Invalidate();
}

bool DesignController::RunTableCommand(int32_t id) {
  const xobject<VControlBase> primary = doc_.GetPrimary();
  // Returning true for an empty primary or a declined question still reports the command to
  // RunCommand as handled.
  if (!primary) return true;
  switch (id) {
    case cmd::kInsertRowAbove:
    case cmd::kInsertRowBelow:
      doc_.InsertTableRow(id == cmd::kInsertRowBelow, primary);
      host_.MarkModified();
      break;
    case cmd::kInsertColumnLeft:
    case cmd::kInsertColumnRight:
      doc_.InsertTableColumn(id == cmd::kInsertColumnRight, primary);
      host_.MarkModified();
      break;
    case cmd::kDeleteRow:
    case cmd::kDeleteColumn:
      if (!host_.Confirm(id == cmd::kDeleteRow ? kConfirmDeleteRowQuestion : kConfirmDeleteColumnQuestion)) return true;
      if (id == cmd::kDeleteRow) {
        doc_.DeleteTableRow(primary);
      } else {
        doc_.DeleteTableColumn(primary);
      }
      doc_.ClearSelection();
      ShowPrimary();
      host_.MarkModified();
      break;
    case cmd::kMergeCells:
      // An overlap is only reported: the selection is cleared and both modified flags are set
      // whatever MergeCells returns.
      if (doc_.MergeCells() == CUIDoc::kMergeOverlaps) host_.ShowMessage(CUIDoc::kMergeOverlapMessage);
      doc_.ClearSelection();
      ShowPrimary();
      MarkBothModified();
      break;
    case cmd::kUnmergeCells:
      doc_.UnmergeCells();
      MarkBothModified();
      break;
    default: return false;
  }
  host_.Invalidate();
  return true;
}

void DesignController::MarkBothModified() {
  // Sets the CUIDoc's own flag and the framework document's flag together.
  doc_.SetModified(true);
  host_.MarkModified();
}

// ---- deletion and the clipboard ----

void DesignController::ConfirmDelete() {
  if (doc_.GetSelectionCount() == 0) return;
  if (host_.Confirm(kConfirmDeleteQuestion)) DeleteSelection();
}

void DesignController::DeleteSelection() {
  std::vector<xobject<UndoData>> records;
  for (const xobject<VControlBase>& control : doc_.GetSelection()) {
    // Every selected control gets a deletion record, cells and rows included, even though only the
    // other controls are removed from the tree.
    xobject<UndoData> record(new UndoData(UndoData::kDeleted));
    record->control = control;
    records.push_back(record);
    // Cells and rows leave a table only through the table commands.
    if (!Is(control, "cell") && !Is(control, "row")) doc_.RemoveControl(control);
  }
  if (!records.empty()) doc_.GetUndoMgr()->AddUndoGroup(records);
  doc_.ClearSelection();
  host_.Invalidate();
  host_.ShowProperties({});
  MarkBothModified();
}

void DesignController::CopySelection() { host_.WriteClipboard(CopyControls(doc_)); }

void DesignController::Paste() {
  // The primary is remembered so that a paste which adds nothing, and so leaves the primary as it
  // was, skips the grid refresh and the modified flag.
  const xobject<VControlBase> before = doc_.GetPrimary();
  // The count of added controls is not read; whether anything changed is judged from the primary
  // below.
  PasteControls(doc_, host_.ReadClipboard());
  host_.Invalidate();
  // The copies are selected now; an edit in the grid must reach them, not the originals.
  if (doc_.GetPrimary().get() == before.get()) return;
  ShowPrimary();
  host_.MarkModified();
}

void DesignController::ShowPrimary() { host_.ShowProperties(doc_.GetPrimary()); }

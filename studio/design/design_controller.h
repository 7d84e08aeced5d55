// The design view's rules without a window: mouse presses, moves and releases
// turned into selection, moves, resizes and rubber bands of the document; the
// view's commands with their enabled rules; the keys it owns while focused.
#pragma once

#include <cstdint>

#include "studio/design/design_host.h"
#include "studio/model/ui_doc.h"

struct MouseInput {
  int32_t x = 0;  // document coordinates
  int32_t y = 0;
  bool leftDown = false;
  bool shift = false;
  bool ctrl = false;
};

extern const char* const kConfirmDeleteQuestion;
extern const char* const kConfirmDeleteKeyQuestion;
extern const char* const kConfirmDeleteRowQuestion;
extern const char* const kConfirmDeleteColumnQuestion;
extern const char* const kShiftMouseUpTrace;

// The cursor over a hit code: the sizing cursors over the eight handles, else the arrow.
DesignCursor CursorForHit(int32_t code);

// The property a double click opens in the code pane; empty when the type has none.
sstring CodePropertyOf(const sstring& type);

class DesignController {
 public:
  DesignController(CUIDoc& doc, DesignHost& host) : doc_(doc), host_(host) {}

  void OnLeftDown(const MouseInput& input);
  void OnMouseMove(const MouseInput& input);
  void OnLeftUp(const MouseInput& input);
  // Ends a drag or a band without applying it, as when its document closes under it.
  void CancelGesture();
  void OnDoubleClick();
  // A context menu at a document point selects what lies under it first.
  void OnContextMenu(int32_t x, int32_t y);
  // The Delete key released while the view has the focus asks once per press; the
  // press itself asks nothing, so a press never brings two questions.
  void OnDeleteKeyUp();

  // The view's commands by number (the menu numbers); false when the view has none.
  bool HandlesCommand(int32_t id) const;
  bool IsCommandEnabled(int32_t id) const;
  bool IsCommandChecked(int32_t id) const;
  // Runs an enabled command; false when it is disabled or not the view's.
  bool RunCommand(int32_t id);

  void ConfirmDelete();
  void DeleteSelection();
  void CopySelection();
  void Paste();

  CUIDoc& GetDoc() const { return doc_; }

 private:
  void SelectTabStrip(const xobject<VControlBase>& tab, int32_t x, int32_t y);
  void MoveInCreationOrder(int32_t id);
  void SelectParent();
  bool RunTableCommand(int32_t id);
  void MarkBothModified();
  // The grid shows the primary control (none clears it) after the selection changed.
  void ShowPrimary();

  CUIDoc& doc_;
  DesignHost& host_;
};

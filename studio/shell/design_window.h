// The window of the design view: a 3000 x 3000 scrolled surface that paints the
// document, turns mouse and keys into the design controller's calls, owns the
// "ViewContext" menu and the drop target, and answers the controller as its host.
#pragma once

#include <memory>

#include <wx/menu.h>
#include <wx/scrolwin.h>

#include "common/counted.h"
#include "studio/design/design_controller.h"
#include "studio/design/design_host.h"

class CVyStudioDoc;

class CDesignWindow : public wxScrolledCanvas, private DesignHost {
 public:
  static constexpr int kSurfaceSize = 3000;

  CDesignWindow(wxWindow* parent, CVyStudioDoc* document);
  ~CDesignWindow() override;

  // The controller of the document's current model (opening a file replaces it); only
  // while the window has its document.
  DesignController& GetController();
  bool HasDocument() const { return document_ != nullptr; }
  // Ends a drag or band under way without applying it and lets the mouse go: the document
  // is about to be asked about or closed.
  void EndGesture();
  // The document goes: the gesture ends and no later event (a release, a lost capture, a
  // drop, a paint) reaches it. The window itself may be deleted later.
  void ForgetDocument();
  CUIDoc& GetUIDoc() { return GetController().GetDoc(); }
  // A client point in document coordinates.
  wxPoint ToDocument(const wxPoint& client) const { return CalcUnscrolledPosition(client); }
  // The "ViewContext" menu with its two submenus.
  static wxMenu* CreateContextMenu();

  // DesignHost, open to the view's command handlers.
  // Repaints, and shows the values a move or resize gave the grid's control.
  void Invalidate() override;
  // Sets the framework document's flag, so the tab and the title show the change.
  void MarkModified() override;

 private:
  bool Confirm(const sstring& question) override;
  void ShowMessage(const sstring& text) override;
  void ShowProperties(const xobject<VControlBase>& control) override;
  void SetCursor(DesignCursor cursor) override;
  void OpenCode(const xobject<VControlBase>& control, const sstring& path) override;
  sstring ReadClipboard() override;
  void WriteClipboard(const sstring& text) override;
  void Generate() override;

  MouseInput Input(const wxMouseEvent& event) const;
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateMenu(wxUpdateUIEvent& event);

  CVyStudioDoc* document_;
  xobject<CUIDoc> doc_;
  std::unique_ptr<DesignController> controller_;
  wxPoint lastPoint_;
  // A press in this window began the gesture the button now carries.
  bool pressed_ = false;
};

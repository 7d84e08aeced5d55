// The design view's commands and its printed picture; the window does the rest.
#include <algorithm>

#include <wx/stc/stc.h>

#include "studio/shell/code_pane.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_surface.h"
#include "studio/shell/design_window.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/property_grid.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_doc.h"

namespace {

// Room for the selection handles beyond the form's edge.
constexpr int kPrintMargin = 6;

std::vector<int> DesignCommands() {
  std::vector<int> ids;
  for (int id = cmd::kAlignFirst; id <= cmd::kAlignLast; ++id) ids.push_back(id);
  for (int id : {cmd::kOrderForward, cmd::kOrderBack, cmd::kOrderFirst, cmd::kOrderLast, cmd::kLockControls,
                 cmd::kSelectParent, cmd::kDelete, cmd::kCompile, cmd::kCopy, cmd::kCut, cmd::kPaste}) {
    ids.push_back(id);
  }
  for (int id = cmd::kTableFirst; id <= cmd::kTableLast; ++id) ids.push_back(id);
  return ids;
}

// Copy, cut and paste act on controls only while the design view has the focus; a text
// field that has it takes them itself (the main frame passes them on).
bool TakesCommand(CDesignWindow* window, int id) {
  if (id != cmd::kCopy && id != cmd::kCut && id != cmd::kPaste) return true;
  return wxWindow::FindFocus() == window;
}

}  // namespace

void CVyStudioView::BindDesignCommands() {
  for (int id : DesignCommands()) {
    if (!window_->GetController().HandlesCommand(id)) continue;
    Bind(wxEVT_MENU, &CVyStudioView::OnDesignCommand, this, WindowIdOf(id));
    Bind(wxEVT_UPDATE_UI, &CVyStudioView::OnUpdateDesignCommand, this, WindowIdOf(id));
  }
}

void CVyStudioView::OnDesignCommand(wxCommandEvent& event) {
  const int id = CommandOf(event.GetId());
  if (!window_ || !window_->HasDocument() || !TakesCommand(window_, id)) {
    event.Skip();
    return;
  }
  window_->GetController().RunCommand(id);
}

void CVyStudioView::OnUpdateDesignCommand(wxUpdateUIEvent& event) {
  const int id = CommandOf(event.GetId());
  if (!window_ || !window_->HasDocument() || !TakesCommand(window_, id)) {
    event.Skip();
    return;
  }
  DesignController& controller = window_->GetController();
  event.Enable(controller.IsCommandEnabled(id));
  if (id == cmd::kLockControls) event.Check(controller.IsCommandChecked(id));
}

void CVyStudioView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  CMainFrame* frame = StudioApp().GetMainFrame();
  CUIPropMgr* props = frame ? frame->GetPropManager() : nullptr;
  if (activate && window_ && window_->HasDocument() && props) {
    const xobject<VControlBase> primary = window_->GetUIDoc().GetPrimary();
    // Showing the same control again would close its code pane for nothing.
    if (props->GetControl().get() != primary.get()) props->ShowControl(primary);
  }
  wxView::OnActivateView(activate, activeView, deactiveView);
}

void CVyStudioView::OnDraw(wxDC* dc) {
  auto* document = wxDynamicCast(GetDocument(), CVyStudioDoc);
  if (!dc || !document || !document->GetUIDoc()) return;
  CUIDoc& doc = *document->GetUIDoc();
  int width = 1, height = 1;
  if (const xobject<VControlBase> form = doc.GetForm()) {
    const VRect r = form->GetAbsoluteRect();
    width = std::clamp(r.left + r.width + kPrintMargin, 1, int(CDesignWindow::kSurfaceSize));
    height = std::clamp(r.top + r.height + kPrintMargin, 1, int(CDesignWindow::kSurfaceSize));
  }
  const wxImage picture = RenderDesignSurface(doc, 0, 0, width, height);
  if (picture.IsOk()) dc->DrawBitmap(wxBitmap(picture), 0, 0);
}

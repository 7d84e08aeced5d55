#include "studio/shell/studio_doc.h"

#include "studio/shell/studio_prompts.h"

#include "studio/model/control_definitions.h"
#include "studio/model/estring.h"
#include "studio/model/file_text.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/design_window.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/wx_text.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVyStudioDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CVyStudioView, wxView);

namespace {

xobject<CUIDoc> NewModel() { return xobject<CUIDoc>(new CUIDoc(StudioDefinitions())); }

void ShowError(const sstring& message) {
  ShowStudioError(ToWx(message));
}

}  // namespace

bool CVyStudioDoc::IsModified() const { return doc_ && doc_->IsModified(); }

void CVyStudioDoc::Modify(bool modified) {
  if (doc_) doc_->SetModified(modified);
  wxDocument::Modify(modified);
}

bool CVyStudioDoc::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  doc_ = NewModel();
  return true;
}

bool CVyStudioDoc::OnCreate(const wxString& path, long flags) {
  if (!doc_) doc_ = NewModel();
  return wxDocument::OnCreate(path, flags);
}

bool CVyStudioDoc::OnSaveModified() {
  if (!AskToSave()) return false;
  Modify(false);
  return true;
}

void CVyStudioDoc::EndGestures() {
  for (wxView* view : GetViewsVector()) {
    auto* studioView = wxDynamicCast(view, CVyStudioView);
    if (studioView && studioView->GetDesignWindow()) studioView->GetDesignWindow()->EndGesture();
  }
}

bool CVyStudioDoc::AskToSave() {
  EndGestures();
  if (CMainFrame* frame = StudioApp().GetMainFrame()) frame->FlushCodePane();
  if (!IsModified()) return true;
  const wxString question = wxString::Format(ToWx("是否保存对 %s 的修改？"), GetUserReadableName());
  switch (Prompts().saveChanges(question)) {
    case wxYES: return Save();
    case wxNO: return true;
    default: return false;
  }
}

bool CVyStudioDoc::DoOpenDocument(const wxString& path) {
  xobject<CUIDoc> doc = NewModel();
  try {
    doc->Load(FromWx(path));
  } catch (const EString& error) {
    ShowError(error.GetMessage());
    return false;
  }
  doc_ = doc;
  return true;
}

bool CVyStudioDoc::DoSaveDocument(const wxString& path) {
  if (CMainFrame* frame = StudioApp().GetMainFrame()) frame->FlushCodePane();
  try {
    WriteTo(path);
    doc_->SetPath(FromWx(path));
  } catch (const EString& error) {
    ShowError(error.GetMessage());
    return false;
  }
  return true;
}

void CVyStudioDoc::WriteTo(const wxString& path) {
  if (doc_->GetForm()) {
    doc_->Save(FromWx(path));
    return;
  }
  // A form deleted from the document leaves an empty file, as a new UI file starts.
  SaveTextOrThrow(FromWx(path), sstring());
  doc_->SetModified(false);
}

CVyStudioView::~CVyStudioView() {
  if (window_) window_->ForgetDocument();
}

bool CVyStudioView::OnCreate(wxDocument* doc, long) {
  auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
  if (!parent) return false;
  auto* frame = new CChildFrame(doc, this, parent);
  SetFrame(frame);
  window_ = new CDesignWindow(frame, wxDynamicCast(doc, CVyStudioDoc));
  BindDesignCommands();
  frame->Show(true);
  // The new tab was selected while the frame was made, before it listened for activation: the
  // view becomes the current one here, or menus, toolbars and toolbox drags would not reach it.
  Activate(true);
  return true;
}

bool CVyStudioView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (frame && frame->GetPropManager()) frame->GetPropManager()->ForgetDocument(wxDynamicCast(GetDocument(), CVyStudioDoc));
  Activate(false);
  return true;
}

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CChildFrameBase(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {
  // While a document is shown, the frame shows the document menus.
  if (auto* frame = dynamic_cast<CMainFrame*>(parent)) SetMenuBar(frame->MakeMenuBar(true, &recent_));
}

CChildFrame::~CChildFrame() {
  // The menu bar goes with this window; the file history must not keep its menu.
  if (recent_ && StudioApp().GetDocManager()) StudioApp().GetDocManager()->FileHistoryRemoveMenu(recent_);
}

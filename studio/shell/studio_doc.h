// The framework document of a .ui file over the model's CUIDoc, its blank view and the
// tabbed child frame that shows it.
#pragma once

#include <wx/aui/aui.h>
#include <wx/docview.h>

#include "common/counted.h"
#include "studio/model/ui_doc.h"

class CVyStudioDoc : public wxDocument {
 public:
  CVyStudioDoc() = default;

  // The model's flag is the only one, so edits the model marks are never lost on close.
  bool IsModified() const override;
  void Modify(bool modified) override;
  bool OnNewDocument() override;
  bool OnCreate(const wxString& path, long flags) override;
  // Asks through the studio's prompts after the code pane's text has reached the model.
  bool OnSaveModified() override;

  xobject<CUIDoc> GetUIDoc() const { return doc_; }

 protected:
  // Both go through the model: its decoding, damage check and atomic save.
  bool DoOpenDocument(const wxString& path) override;
  bool DoSaveDocument(const wxString& path) override;

 private:
  xobject<CUIDoc> doc_;
  wxDECLARE_DYNAMIC_CLASS(CVyStudioDoc);
};

class CVyStudioView : public wxView {
 public:
  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC* dc) override;
  bool OnClose(bool deleteWindow) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(CVyStudioView);
};

using CChildFrameBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class CChildFrame : public CChildFrameBase {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
};

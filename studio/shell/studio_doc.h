// The framework document of a .ui file over the model's CUIDoc, its blank view and the
// tabbed child frame that shows it.
#pragma once

#include <wx/aui/aui.h>
#include <wx/docview.h>
#include <wx/weakref.h>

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
  // The same question, which leaves an answer No's edits in place: false on Cancel or a save
  // that did not happen. A drag or band under way in the document's views ends first.
  bool AskToSave();
  // Ends the drags and bands under way in the document's views, without applying them.
  void EndGestures();

  xobject<CUIDoc> GetUIDoc() const { return doc_; }
  // Writes the model to the file, an empty file when it holds no form, and clears
  // the modified flag; throws EString when the file cannot be written.
  void WriteTo(const wxString& path);

 protected:
  // Both go through the model: its decoding, damage check and atomic save.
  bool DoOpenDocument(const wxString& path) override;
  bool DoSaveDocument(const wxString& path) override;

 private:
  xobject<CUIDoc> doc_;
  wxDECLARE_DYNAMIC_CLASS(CVyStudioDoc);
};

class CDesignWindow;

class CVyStudioView : public wxView {
 public:
  // The design window outlives the view a little (it goes with its frame): it is told first.
  ~CVyStudioView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  // Draws the form for printing and print preview.
  void OnDraw(wxDC* dc) override;
  bool OnClose(bool deleteWindow) override;
  // The property grid follows the view that becomes active.
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

  // The design surface; null before the view is created.
  CDesignWindow* GetDesignWindow() const { return window_; }

 private:
  // The design commands of menus and toolbars reach the view through the document manager.
  void BindDesignCommands();
  void OnDesignCommand(wxCommandEvent& event);
  void OnUpdateDesignCommand(wxUpdateUIEvent& event);

  wxWeakRef<CDesignWindow> window_;
  wxDECLARE_DYNAMIC_CLASS(CVyStudioView);
};

using CChildFrameBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class CChildFrame : public CChildFrameBase {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
  ~CChildFrame() override;

 private:
  wxMenu* recent_ = nullptr;
};

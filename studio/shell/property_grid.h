// The property pane's bridge: fills the grid with the selected control's properties and
// writes every change back into the control's property tree. Code properties are edited
// in the code pane; their text goes back before the grid is refilled, a document is saved
// or a page is generated, and an edit there marks the document modified at once. Text that
// code page 936 cannot hold is refused in both, with a line in the output pane.
#pragma once

#include <wx/propgrid/propgrid.h>
#include <wx/stc/stc.h>

#include "common/counted.h"
#include "common/sstring.h"
#include "studio/model/control.h"

class CCodeBar;
class COutputBar;
class CVyStudioDoc;

class CUIPropMgr : public xobject_base {
 public:
  // The names of the two read-only items in front of the properties.
  static constexpr const char* kTypeItem = "@type";
  static constexpr const char* kOrderItem = "@order";

  // The output pane takes the warnings; none drops them.
  CUIPropMgr(wxPropertyGrid* grid, CCodeBar* code, COutputBar* output);

  // Shows the control's properties; none empties the grid. The code pane's text goes back first.
  void ShowControl(const xobject<VControlBase>& control);
  // The shown values read again from the control, after the design view moved or
  // sized it; the items stay, so an open code pane is not disturbed.
  void RefreshValues();
  // Opens a code property of the shown control in the code pane.
  bool EditText(wxPGProperty* item);
  // Writes the code pane's text into its property when it differs; close also clears the pane.
  void FlushCodePane(bool close);
  // Writes a grid item's value into the control; what the grid calls after a change.
  void NotifyPropertyChanged(wxPGProperty* item);

  // Empties the grid and the code pane when they show a control of the closing document.
  void ForgetDocument(CVyStudioDoc* doc);

  const xobject<VControlBase>& GetControl() const { return control_; }

 private:
  void AddPropItem(wxPGProperty* parent, const xobject<VControlProp>& prop, const sstring& parentPath);
  // A cell's new text that the code page cannot hold is refused; its editor stays open.
  void OnPropertyChanging(wxPropertyGridEvent& event);
  // Typing or pasting into the code pane: characters the code page lacks are left out, and
  // the document of the edited control is marked modified.
  void OnCodeModified(wxStyledTextEvent& event);
  void Warn(const wxString& text, bool showPane);
  // The open document holding the control; null when none does.
  static CVyStudioDoc* DocumentOf(const xobject<VControlBase>& control);
  static void MarkChanged(const xobject<VControlBase>& control);

  wxPropertyGrid* grid_;
  CCodeBar* code_;
  COutputBar* output_;
  xobject<VControlBase> control_;
};

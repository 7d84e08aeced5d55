// The code pane: a Scintilla editor for the text of a control's code property. The
// control keeps UTF-8; the system's ANSI text is converted at SetText and GetText.
#pragma once

#include <wx/panel.h>
#include <wx/stc/stc.h>

#include "common/counted.h"
#include "common/sstring.h"
#include "studio/model/control.h"

class CCodeBar : public wxPanel {
 public:
  static constexpr int kEditorId = 10000;
  static constexpr int kFoldMargin = 2;
  static constexpr int kNumberMargin = 3;

  CCodeBar(wxWindow* parent, wxWindowID id);

  void SetText(const sstring& text);
  sstring GetText() const;
  // True while SetText fills the editor: its changes are no edit of the designer's.
  bool IsSettingText() const { return settingText_; }
  wxStyledTextCtrl* GetEditor() const { return editor_; }

  // The property being edited; empty when none.
  xobject<VControlBase> control;
  sstring path;

  // Widens the line-number margin to the line count's digits.
  void FitNumberMargin();

 private:
  void Configure();

  wxStyledTextCtrl* editor_;
  bool settingText_ = false;
};

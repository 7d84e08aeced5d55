/*
 * Builds a panel that holds one Scintilla editor, set up for UTF-8 text, keyword colouring through
 * the C++ lexer, folding in a clickable margin, and a line-number margin that is refitted whenever
 * the editor zooms. SetText raises a flag while it fills the editor, so change handlers can tell
 * that fill apart from typing.
 */
#include "studio/shell/code_pane.h"

#include <wx/sizer.h>

#include "studio/shell/wx_text.h"

namespace {

// Bitmaps for the fold markers: kPlusXpm is shown on collapsed folds and kMinusXpm on expanded
// ones.
const char* const kPlusXpm[] = {
    "9 9 16 1", "  c None", ". c #8C97A5", "+ c #F7F8FA", "@ c #EBEEF2", "# c #DCE2E8", "$ c #CDD5DE",
    "% c #000000", "& c #BFC9D4", "* c #B3BECB", "= c #A6B2C1", "- c #9AA7B7", "; c #8E9CAE",
    "> c #8291A4", ", c #778799", "' c #6C7C8F", ") c #617185",
    ".........", ".+++++++.", ".@@@%@@@.", ".###%###.", ".%%%%%%%.", ".&&&%&&&.", ".***%***.",
    ".=======.", "........."};
const char* const kMinusXpm[] = {
    "9 9 16 1", "  c None", ". c #8C97A5", "+ c #F7F8FA", "@ c #EBEEF2", "# c #DCE2E8", "$ c #CDD5DE",
    "% c #000000", "& c #BFC9D4", "* c #B3BECB", "= c #A6B2C1", "- c #9AA7B7", "; c #8E9CAE",
    "> c #8291A4", ", c #778799", "' c #6C7C8F", ") c #617185",
    ".........", ".+++++++.", ".@@@@@@@.", ".#######.", ".%%%%%%%.", ".&&&&&&&.", ".*******.",
    ".=======.", "........."};

}  // namespace

CCodeBar::CCodeBar(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
  editor_ = new wxStyledTextCtrl(this, kEditorId, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(editor_, 1, wxEXPAND);
  SetSizer(sizer);
  Configure();
  // Zooming changes the width of the margin digits, so the margin is measured again.
  editor_->Bind(wxEVT_STC_ZOOM, [this](wxStyledTextEvent&) { FitNumberMargin(); });
  editor_->Disable();
}

void CCodeBar::Configure() {
  // The editor works in UTF-8; the text crosses at SetText and GetText.
  editor_->SetCodePage(wxSTC_CP_UTF8);
  editor_->StyleSetFaceName(wxSTC_STYLE_DEFAULT, ToWx("宋体"));
  editor_->StyleSetSize(wxSTC_STYLE_DEFAULT, 11);
  // StyleClearAll copies the default style into every style, so the face and size must be set
  // before it and the per-style colours after it.
  editor_->StyleClearAll();
  editor_->SetLexer(wxSTC_LEX_CPP);
  // Keyword set 0 is drawn in the wxSTC_C_WORD style and set 1 in wxSTC_C_WORD2, and both are
  // coloured below.
  editor_->SetKeyWords(0, "var class  function  new  typedef  if  else  for  try  catch  break  continue  select  "
                          "case  do  when while  public  private   throw  return end ");
  editor_->SetKeyWords(1, "this  null  true  false  super ");
  editor_->StyleSetForeground(wxSTC_C_WORD, wxColour(0, 0, 255));
  editor_->StyleSetForeground(wxSTC_C_WORD2, wxColour(128, 0, 128));
  editor_->StyleSetBold(wxSTC_C_WORD2, true);
  editor_->StyleSetForeground(wxSTC_C_STRING, wxColour(163, 21, 21));
  editor_->StyleSetForeground(wxSTC_C_CHARACTER, wxColour(163, 21, 21));
  editor_->StyleSetForeground(wxSTC_C_PREPROCESSOR, wxColour(128, 128, 128));
  for (int style : {wxSTC_C_COMMENT, wxSTC_C_COMMENTLINE, wxSTC_C_COMMENTDOC}) {
    editor_->StyleSetForeground(style, wxColour(0, 128, 0));
  }
  editor_->SetCaretLineVisible(true);
  editor_->SetCaretLineBackground(wxColour(255, 255, 176));

  // Turns on the fold levels that the lexer computes and that the fold margin displays.
  editor_->SetProperty("fold", "1");
  editor_->SetMarginType(kFoldMargin, wxSTC_MARGIN_SYMBOL);
  editor_->SetMarginMask(kFoldMargin, wxSTC_MASK_FOLDERS);
  editor_->SetMarginWidth(kFoldMargin, 11);
  // A sensitive margin sends wxEVT_STC_MARGINCLICK on a click, and the handler bound below turns
  // that click into a fold toggle.
  editor_->SetMarginSensitive(kFoldMargin, true);
  editor_->SetMarginType(kNumberMargin, wxSTC_MARGIN_NUMBER);
  editor_->SetMarginWidth(kNumberMargin, 30);
  editor_->MarkerDefineBitmap(wxSTC_MARKNUM_FOLDER, wxBitmap(kPlusXpm));
  editor_->MarkerDefineBitmap(wxSTC_MARKNUM_FOLDEREND, wxBitmap(kPlusXpm));
  editor_->MarkerDefineBitmap(wxSTC_MARKNUM_FOLDEROPEN, wxBitmap(kMinusXpm));
  editor_->MarkerDefineBitmap(wxSTC_MARKNUM_FOLDEROPENMID, wxBitmap(kMinusXpm));
  const wxColour grey(160, 160, 160);
  editor_->MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE, wxNullColour, grey);
  editor_->MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNERCURVE, wxNullColour, grey);
  editor_->MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNERCURVE, wxNullColour, grey);
  editor_->SetFoldFlags(wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED | wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED);
  editor_->Bind(wxEVT_STC_MARGINCLICK, [this](wxStyledTextEvent& event) {
    // Clicks in other margins are ignored; the click position is mapped to its line, and that
    // line's fold is toggled.
    if (event.GetMargin() == kFoldMargin) editor_->ToggleFold(editor_->LineFromPosition(event.GetPosition()));
  });
}

void CCodeBar::SetText(const sstring& text) {
  // Raised around the fill so that handlers reached during editor_->SetText can check
  // IsSettingText.
  settingText_ = true;
  editor_->SetText(ToWx(text));
  settingText_ = false;
}

sstring CCodeBar::GetText() const {
  // An empty editor gives an empty sstring without any conversion.
  if (editor_->GetLength() <= 0) return sstring("");
  return FromWx(editor_->GetText());
}

void CCodeBar::FitNumberMargin() {
  // Measures the line count with a space on each side in the line-number style; for example, 1234
  // lines measure " 1234 ", so the margin follows the number of digits.
  const wxString digits = wxString::Format(" %i ", editor_->GetLineCount());
  const int width = editor_->TextWidth(wxSTC_STYLE_LINENUMBER, digits);
  // The width is set only when it changes, so a zoom that leaves the width equal causes no margin
  // update.
  if (editor_->GetMarginWidth(kNumberMargin) != width) editor_->SetMarginWidth(kNumberMargin, width);
}

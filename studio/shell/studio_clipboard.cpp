/*
 * Moves plain text between the studio and the system clipboard; each call opens the clipboard,
 * works on it and closes it before returning 1 or 0.
 */
#include "studio/shell/studio_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "studio/shell/wx_text.h"

int XClipboard::SetText(const sstring& text) {
  if (text.empty() || !wxTheClipboard->Open()) return 0;
  wxTheClipboard->Clear();
  wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
  wxTheClipboard->Close();
  return 1;
}

int XClipboard::GetText(sstring& text, wxString* lost) {
  if (!wxTheClipboard->Open()) return 0;
  int found = 0;
  // A clipboard offering only narrow text is still read, through the same text object.
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) {
      text = FromWx(data.GetText());
      if (lost) *lost = CharsOutsideCodePage(data.GetText());
      found = 1;
    }
  }
  wxTheClipboard->Close();
  return found;
}

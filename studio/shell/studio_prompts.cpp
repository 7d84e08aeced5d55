/*
 * Supplies the default prompts: one shared StudioPrompts whose entries are message boxes titled
 * VyStudio and a file dialog. They are reached through Prompts(), so an entry replaced there is
 * what every later call uses.
 */
#include "studio/shell/studio_prompts.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

wxArrayString ChooseWithDialog(wxWindow* parent, const wxString& filter, const wxString& extension, bool save,
                               bool multiple) {
  // Saving asks before overwriting; opening accepts only existing files.
  long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (multiple) style |= wxFD_MULTIPLE;
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, filter, style);
  wxArrayString paths;
  if (dialog.ShowModal() != wxID_OK) return paths;
  if (multiple) {
    dialog.GetPaths(paths);
  } else {
    wxString path = dialog.GetPath();
    // The default extension is added to a name typed without one.
    if (save && !path.AfterLast('/').Contains(".")) path += "." + extension;
    paths.Add(path);
  }
  return paths;
}

}  // namespace

StudioPrompts& Prompts() {
  static StudioPrompts prompts{
      [](const wxString& text) { wxMessageBox(text, "VyStudio", wxOK | wxICON_ERROR); },
      ChooseWithDialog,
      [](const wxString& text) { return wxMessageBox(text, "VyStudio", wxYES_NO | wxCANCEL | wxICON_QUESTION) == wxYES; },
      [](const wxString& text) { return wxMessageBox(text, "VyStudio", wxYES_NO | wxCANCEL | wxICON_QUESTION); },
  };
  return prompts;
}

void ShowStudioError(const wxString& text) { Prompts().error(text); }

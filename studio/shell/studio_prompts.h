// Where the shell shows messages and asks for file names; tests put answers in place
// of the modal dialogs.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

struct StudioPrompts {
  // Shows an error text.
  std::function<void(const wxString& text)> error;
  // A file dialog: the chosen paths, none when cancelled.
  std::function<wxArrayString(wxWindow* parent, const wxString& filter, const wxString& extension, bool save,
                              bool multiple)>
      chooseFiles;
  // Asks yes, no or cancel; true only for yes.
  std::function<bool(const wxString& text)> confirm;
  // Asks whether to save a modified document: wxYES, wxNO or wxCANCEL.
  std::function<int(const wxString& text)> saveChanges;
};

// The prompts in use; modal dialogs unless replaced.
StudioPrompts& Prompts();
void ShowStudioError(const wxString& text);

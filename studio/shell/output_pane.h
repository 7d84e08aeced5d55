// The output pane: "输出" takes the lines pages log through the studio's "log" object,
// drained every 200 ms; "编译" takes the generation commands' lines.
#pragma once

#include <wx/bookctrl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "studio/model/page_generation.h"

class Script_Log;

class COutputBar : public wxPanel, public GenerationOutput {
 public:
  static constexpr int kTimerId = 204;
  static constexpr int kPeriodMs = 200;

  COutputBar(wxWindow* parent, wxWindowID id);

  // GenerationOutput: the compile list, brought forward when lines arrive.
  void Clear() override;
  void AddLines(const sstring& text) override;
  void ShowCompileList();

  // Moves the log object's queued lines into the output list with their time.
  void DrainLog(Script_Log* log);
  // A line of the studio's own into the output list, with its time, and into the status bar;
  // the pane comes forward unless the designer is typing in the code pane beside it.
  void Warn(const wxString& text, bool showPane);
  wxListBox* GetOutputList() const { return outputList_; }
  wxListBox* GetCompileList() const { return compileList_; }

 private:
  void OnTimer(wxTimerEvent& event);
  static void Append(wxListBox* list, const wxString& line);
  // Brings a list's tab forward, and this pane's beside the code pane.
  void ShowList(wxListBox* list);

  wxNotebook* tabs_;
  wxListBox* outputList_;
  wxListBox* compileList_;
  wxTimer timer_;
};

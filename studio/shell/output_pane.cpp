/*
 * Builds a notebook of two list boxes inside the pane, one for output and one for compile lines,
 * and a timer that drains the script host's log into the output list on every tick. Generation
 * writes to the compile list through Clear and AddLines. Warn and the log write to the output
 * list. Each append selects the new last row. ShowList also raises this pane when it sits in an
 * outer book control.
 */
#include "studio/shell/output_pane.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include "common/xdatetime.h"
#include "studio/model/paths.h"
#include "studio/model/script_host.h"
#include "studio/model/studio_log.h"
#include "studio/shell/wx_text.h"

COutputBar::COutputBar(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id), timer_(this, kTimerId) {
  tabs_ = new wxNotebook(this, 1);
  const long style = wxLB_SINGLE | wxLB_HSCROLL | wxLB_ALWAYS_SB;
  outputList_ = new wxListBox(tabs_, 2, wxDefaultPosition, wxDefaultSize, 0, nullptr, style);
  compileList_ = new wxListBox(tabs_, 3, wxDefaultPosition, wxDefaultSize, 0, nullptr, style);
  tabs_->AddPage(outputList_, ToWx("输出"));
  tabs_->AddPage(compileList_, ToWx("编译"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_TIMER, &COutputBar::OnTimer, this, kTimerId);
  // Starting the timer in the constructor means draining begins as soon as the pane exists; each
  // tick OnTimer reads the program's log.
  timer_.Start(kPeriodMs);
}

void COutputBar::Clear() { compileList_->Clear(); }

void COutputBar::Append(wxListBox* list, const wxString& line) {
  list->Append(line);
  // Selecting the last row keeps the newest line in view.
  list->SetSelection(list->GetCount() - 1);
  list->Refresh();
}

void COutputBar::AddLines(const sstring& text) {
  if (text.empty()) return;
  for (const sstring& piece : SplitText(text, "\n")) Append(compileList_, ToWx(piece));
  ShowCompileList();
}

void COutputBar::ShowCompileList() { ShowList(compileList_); }

void COutputBar::ShowList(wxListBox* list) {
  tabs_->SetSelection(tabs_->FindPage(list));
  // The pane shares its place with the code pane: the designer must see what went wrong.
  if (auto* outer = wxDynamicCast(GetParent(), wxBookCtrlBase)) {
    const int page = outer->FindPage(this);
    if (page != wxNOT_FOUND && outer->GetSelection() != page) outer->SetSelection(page);
  }
}

namespace {

// The time in front of an output line; it keeps whole seconds: its millisecond field reads
// 000 (-1 when unset).
sstring TimePrefix() {
  XDateTime now;
  now.Now();
  const int32_t hour = now.GetHour();
  // At 9:05:03 this gives [09:05:03.000]; a negative hour puts -1 in the last field instead.
  return sstring::FromFormat("[%02d:%02d:%02d.%03d]", hour, now.GetMinute(), now.GetSecond(), hour < 0 ? -1 : 0);
}

}  // namespace

void COutputBar::DrainLog(Script_Log* log) {
  if (!log) return;
  for (const sstring& line : log->Drain()) {
    const std::vector<sstring> pieces = SplitText(line, "\n");
    // There is one prefix per drained line: a line of three pieces gets the time on its first row
    // only, and its other two rows follow unmarked.
    const sstring prefix = TimePrefix();
    for (size_t i = 0; i < pieces.size(); ++i) {
      Append(outputList_, ToWx(i == 0 ? sstring::Concat(prefix, pieces[i]) : pieces[i]));
    }
  }
}

void COutputBar::Warn(const wxString& text, bool showPane) {
  // The text may hold characters the code page lacks: it stays a wide string.
  Append(outputList_, ToWx(TimePrefix()) + text);
  // Without showPane only the inner tab changes, so the outer book keeps the code pane in front.
  if (showPane) {
    ShowList(outputList_);
  } else {
    tabs_->SetSelection(tabs_->FindPage(outputList_));
  }
  if (auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame); frame && frame->GetStatusBar()) {
    frame->SetStatusText(text, 0);
  }
}

void COutputBar::OnTimer(wxTimerEvent&) { DrainLog(ScriptHost::Program().GetLog()); }

// The studio started inside the test program and driven by real input: the questions come up
// as the real dialogs, and the helpers click menus, tabs, controls and grid cells.
#pragma once

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "real_input.h"
#include "shell_fixture.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_window.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_doc.h"

// Rounds of the event loop (10 ms each at most) a real event is given to take effect.
constexpr int kRounds = 1000;

class RealInputTest : public ShellTest {
 protected:
  void SetUp() override {
    const StudioPrompts modal = Prompts();
    ShellTest::SetUp();
    // The questions come up as the real dialogs and are answered with the pointer.
    Prompts().confirm = modal.confirm;
    ASSERT_TRUE(input.Ready()) << "no XTEST on this display";
  }
  void TearDown() override {
    steps.Stop();
    ShellTest::TearDown();
  }

  // Starts the studio at a fixed size in the top-left corner, with the keyboard's focus.
  void StartAt(const std::vector<std::string>& args, const wxSize& size = wxSize(1200, 860)) {
    ASSERT_TRUE(Start(args));
    Frame().Maximize(false);
    Frame().SetSize(0, 0, size.x, size.y);
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetSize() == size && Frame().GetScreenPosition() == wxPoint(0, 0); }));
    input.Focus(&Frame());
  }

  // Clicks the menu's title in the menu bar, then the command's item.
  void ChooseMenu(const char8_t* title, int id) {
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_TRUE(bar);
    const int index = bar->FindMenu(wxString::FromUTF8(Utf8(title)));
    ASSERT_NE(index, wxNOT_FOUND) << Utf8(title);
    wxMenu* menu = bar->GetMenu(index);
    wxMenuItem* item = menu->FindItem(WindowIdOf(id));
    ASSERT_TRUE(item) << id;
    const GtkCalls& gtk = GtkCalls::Get();
    // The menu of the last command may still be closing: a click then would only finish that.
    ASSERT_TRUE(PumpUntil([&] { return !gtk.Grabbed() && !gtk.ScreenRect(menu->m_owner).IsEmpty(); }, kRounds));
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
      input.Click(Centre(gtk.ScreenRect(menu->m_owner)));
      // A click that only closed a menu is followed by one that opens this one.
      open = PumpUntil([&] { return !gtk.ScreenRect(item->GetMenuItem()).IsEmpty(); }, kRounds / 4);
    }
    ASSERT_TRUE(open) << id;
    ASSERT_TRUE(item->IsEnabled()) << id;
    // The command may replace the menu bar, item and all: the caller waits for what it does.
    input.Click(Centre(gtk.ScreenRect(item->GetMenuItem())));
  }

  // Clicks a page's tab and waits until the page is shown.
  void ClickTab(wxBookCtrlBase* book, wxWindow* page) {
    const int index = book->FindPage(page);
    ASSERT_NE(index, wxNOT_FOUND);
    const wxPoint tab = TabPoint(book, index);
    ASSERT_NE(tab, wxDefaultPosition) << "tab " << index << " is not shown";
    input.Click(tab);
    ASSERT_TRUE(PumpUntil([&] { return book->GetSelection() == index; }, kRounds)) << "tab " << index;
  }

  CVyStudioDoc* ActiveDoc() { return Frame().GetActiveStudioDoc(); }
  CDesignWindow* ActiveWindow() {
    CVyStudioDoc* doc = ActiveDoc();
    auto* view = doc ? wxDynamicCast(doc->GetFirstView(), CVyStudioView) : nullptr;
    return view ? view->GetDesignWindow() : nullptr;
  }
  // A document point of the active view on the screen.
  wxPoint OnScreen(CDesignWindow* window, int x, int y) {
    return window->ClientToScreen(window->CalcScrolledPosition(wxPoint(x, y)));
  }
  // Clicks the middle of a control in the active view; the grid follows.
  void ClickControl(CDesignWindow* window, const xobject<VControlBase>& control) {
    const VRect r = control->GetAbsoluteRect();
    input.Click(OnScreen(window, r.left + r.width / 2, r.top + r.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetPropManager()->GetControl().get() == control.get(); }, kRounds))
        << control->GetName().c_str();
  }

  // Clicks the value of a property's cell and waits until its editor is open and has the
  // keyboard. The grid may still be laying out rows it has just been given: a click that
  // opened no editor there is given again.
  void EditCell(const char* path) {
    wxPropertyGrid* grid = Frame().GetPropertyGrid();
    wxPGProperty* item = grid->GetPropertyByName(path);
    ASSERT_TRUE(item) << path;
    auto open = [&] {
      return grid->GetEditorControl() && grid->GetSelection() == item &&
             wxWindow::FindFocus() == grid->GetEditorControl();
    };
    // The click gives the editor the keyboard, so it is made even when the cell is open.
    for (int attempt = 0; attempt == 0 || (attempt < 4 && !open()); ++attempt) {
      grid->EnsureVisible(item);
      PumpUntil([] { return false; }, 2);
      const wxPoint row = grid->CalcScrolledPosition(wxPoint(0, item->GetY()));
      input.Click(grid->ClientToScreen(wxPoint(grid->GetSplitterPosition() + 30, row.y + grid->GetRowHeight() / 2)));
      PumpUntil(open, kRounds / 4);
    }
    ASSERT_TRUE(open()) << path;
  }
  // The text in the open cell editor.
  std::string CellText() {
    auto* editor = dynamic_cast<wxTextCtrl*>(Frame().GetPropertyGrid()->GetEditorControl());
    return editor ? editor->GetValue().utf8_string() : "(no editor)";
  }

  // The system clipboard, as another program would fill and read it.
  static void PutOnClipboard(const char8_t* text) { PutOnClipboard(Utf8(text)); }
  static void PutOnClipboard(const std::string& utf8) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(utf8)));
    wxTheClipboard->Close();
  }
  static std::string ClipboardText() {
    wxTextDataObject data;
    if (!wxTheClipboard->Open()) return "(closed)";
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return got ? data.GetText().utf8_string() : "(none)";
  }
  // The last line of the output pane's "输出" list.
  std::string LastOutputLine() {
    wxListBox* lines = Frame().GetOutputBar()->GetOutputList();
    return lines->IsEmpty() ? std::string() : lines->GetString(lines->GetCount() - 1).utf8_string();
  }

  // The value the grid shows for a property path of the shown control.
  std::string GridValue(const char* path) {
    wxPGProperty* item = Frame().GetPropertyGrid()->GetPropertyByName(path);
    return item ? item->GetValueAsString().utf8_string() : std::string("(none)");
  }

  // Answers the next question with the button of that response; which buttons it offered
  // are kept in `offered`, its text in `question`.
  void AnswerQuestion(int response) {
    const GtkCalls& gtk = GtkCalls::Get();
    steps.Add([&gtk] { return gtk.ShownMessageDialog() != nullptr; },
              [this, &gtk, response] {
                void* dialog = gtk.ShownMessageDialog();
                offered.clear();
                for (int r : {GtkCalls::kResponseYes, GtkCalls::kResponseNo, GtkCalls::kResponseCancel}) {
                  if (gtk.DialogButton(dialog, r)) offered.push_back(r);
                }
                void* button = gtk.DialogButton(dialog, response);
                // Without the button the question is closed as a cancel, so the test goes on.
                if (button) {
                  input.Click(Centre(gtk.ScreenRect(button)));
                } else {
                  gtk.Respond(dialog, GtkCalls::kResponseCancel);
                }
              });
  }

  void Shot(const std::string& name) { Screenshot(&Frame(), "real-input-" + name); }

  XInput input;
  InputSteps steps;
  std::vector<int> offered;
};

// Text typed and pasted by real input into a property cell: the clipboard keys and the
// toolbar's buttons act on the text being edited, through the system clipboard, and on
// controls only while the design view has the focus; a caption reaches the served page as the
// text it is.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>

#include <string>

#include "real_input_fixture.h"
#include "tests/support/loopback_client.h"

namespace {

class TextInputTest : public RealInputTest {
 protected:
  // Opens the form and waits until its design view is shown.
  CDesignWindow* Open(const std::string& form) {
    StartAt({form});
    CDesignWindow* window = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (window = ActiveWindow()) && window->IsShownOnScreen(); }, kRounds));
    return window;
  }
  // Opens the cell and pastes over all of its text; Return commits it.
  void PasteIntoCell(const char* path) {
    EditCell(path);
    input.Key('a', true);
    input.Key('v', true);
  }
  // Selects the control, pastes the text over its caption's and commits it; waits until the
  // caption reads as expected (code page 936).
  void PasteCaption(CDesignWindow* window, const xobject<VControlBase>& control, const char8_t* text,
                    const char* expected) {
    ClickControl(window, control);
    PutOnClipboard(text);
    PasteIntoCell("Caption");
    input.Key(keysym::kReturn);
    ASSERT_TRUE(PumpUntil([&] { return control->GetPropString("Caption") == expected; }, kRounds))
        << control->GetPropString("Caption").c_str();
  }
};

xobject<VControlBase> Child(CDesignWindow* window, const char* name) {
  return window->GetUIDoc().GetForm()->FindChildByName(name);
}

TEST_F(TextInputTest, ClipboardKeysInACaptionCellActOnItsText) {
  CDesignWindow* window = Open(CopySample("login.ui"));
  ASSERT_TRUE(window);
  const xobject<VControlBase> form = window->GetUIDoc().GetForm();
  const xobject<VControlBase> title = Child(window, "lblTitle");
  const xobject<VControlBase> user = Child(window, "loginArea")->FindChildByName("lblUser");
  ASSERT_TRUE(title && user);
  const int32_t children = form->GetChildCount();
  const std::string text = title->GetPropString("Caption").c_str();
  ASSERT_FALSE(text.empty());
  auto caption = [](const xobject<VControlBase>& control) { return std::string(control->GetPropString("Caption").c_str()); };

  // Cut from one caption: the label stays, its text goes to the clipboard.
  ClickControl(window, title);
  EditCell("Caption");
  input.Key('a', true);
  input.Key('x', true);
  ASSERT_TRUE(PumpUntil([&] { return CellText().empty(); }, kRounds)) << CellText();
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return caption(title).empty(); }, kRounds)) << caption(title);
  EXPECT_EQ(ClipboardText(), text);
  EXPECT_EQ(form->GetChildCount(), children);

  // Pasted into another caption.
  ClickControl(window, user);
  PasteIntoCell("Caption");
  ASSERT_TRUE(PumpUntil([&] { return CellText() == text; }, kRounds)) << CellText();
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return caption(user) == text; }, kRounds)) << caption(user);

  // Copy and Delete in the cell work on its text: nothing is asked, no control goes.
  PutOnClipboard(u8"other");
  EditCell("Caption");
  input.Key('a', true);
  input.Key('c', true);
  input.Key(keysym::kDelete);
  ASSERT_TRUE(PumpUntil([&] { return CellText().empty(); }, kRounds)) << CellText();
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return caption(user).empty(); }, kRounds));
  EXPECT_EQ(ClipboardText(), text);
  ClickControl(window, title);
  PasteIntoCell("Caption");
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return caption(title) == text; }, kRounds)) << caption(title);

  EXPECT_EQ(form->GetChildCount(), children);
  EXPECT_NE(form->IndexOfChild(title.get()), -1);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(ActiveDoc()->IsModified());
}

// The toolbar's buttons take no focus: they act on the design view's controls while it has
// the focus, and on a cell's text while that is edited.
TEST_F(TextInputTest, TheToolbarsClipboardButtonsActOnWhatHasTheFocus) {
  CDesignWindow* window = Open(CopySample("login.ui"));
  ASSERT_TRUE(window);
  const xobject<VControlBase> form = window->GetUIDoc().GetForm();
  const int32_t children = form->GetChildCount();
  auto* standard = dynamic_cast<wxAuiToolBar*>(Frame().GetAuiManager().GetPane("Standard").window);
  ASSERT_TRUE(standard);
  auto clickTool = [&](int id) {
    ASSERT_TRUE(PumpUntil([&] { return standard->GetToolEnabled(WindowIdOf(id)); }, kRounds)) << id;
    input.Click(standard->ClientToScreen(Centre(standard->GetToolRect(WindowIdOf(id)))));
  };

  ClickControl(window, Child(window, "lblTitle"));
  clickTool(cmd::kCopy);
  clickTool(cmd::kPaste);
  ASSERT_TRUE(PumpUntil([&] { return form->GetChildCount() == children + 1; }, kRounds));
  EXPECT_EQ(wxWindow::FindFocus(), window);

  const xobject<VControlBase> copy = form->GetChildAt(children);
  PutOnClipboard(u8"工具栏");
  EditCell("Caption");
  input.Key('a', true);
  clickTool(cmd::kPaste);
  ASSERT_TRUE(PumpUntil([&] { return CellText() == Utf8(u8"工具栏"); }, kRounds)) << CellText();
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return copy->GetPropString("Caption") == "工具栏"; }, kRounds));
  EXPECT_EQ(form->GetChildCount(), children + 1);
}

// Captions are text: the page writes "@" as its character reference, so a caption holding
// "@{" is shown as typed instead of opening a block of page code.
TEST_F(TextInputTest, ACaptionWithAnAtSignBeforeABraceIsServedAsText) {
  WriteServerConfig();
  const std::string form = site / "table.ui";
  std::filesystem::copy_file(SamplePath("studio/demo/forms/table.ui"), form);
  CDesignWindow* window = Open(form);
  ASSERT_TRUE(window);
  PasteCaption(window, Child(window, "lblCaption"), u8"邮箱 user@{example}.com", "邮箱 user@{example}.com");

  auto* build = dynamic_cast<wxAuiToolBar*>(Frame().GetAuiManager().GetPane("Build").window);
  ASSERT_TRUE(build);
  input.Click(build->ClientToScreen(Centre(build->GetToolRect(WindowIdOf(cmd::kCompile)))));
  wxListBox* compiled = Frame().GetOutputBar()->GetCompileList();
  ASSERT_TRUE(PumpUntil([&] { return compiled->GetCount() >= 2; }, kRounds));
  EXPECT_EQ(compiled->GetCount(), 2u) << compiled->GetString(1);

  ASSERT_TRUE(Frame().RunCommand(cmd::kStartServer));
  const std::string response = http_test::Fetch(port, http_test::Get("/table.aspx"));
  EXPECT_EQ(http_test::StatusLine(response), "HTTP/1.1 200 OK") << response;
  const std::string body = http_test::BodyOf(response);
  EXPECT_NE(body.find(Utf8(u8">邮箱&nbsp;user&#64;{example}.com</span>")), std::string::npos) << body;
  ASSERT_TRUE(Frame().RunCommand(cmd::kStopServer));
}

}  // namespace

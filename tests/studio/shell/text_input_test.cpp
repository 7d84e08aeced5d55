// Text typed and pasted by real input into a property cell and the code pane: the clipboard
// keys and the toolbar's buttons act on the text being edited, through the system clipboard,
// and on controls only while the design view has the focus; a character code page 936 cannot
// hold is refused where it is entered, with a line naming the field; a code-pane edit marks its
// document at once; a caption reaches the served page as the text it is.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>

#include <algorithm>
#include <string>
#include <vector>

#include "real_input_fixture.h"
#include "studio/shell/code_pane.h"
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
  // Scrolls the view until the control's middle is shown; answers that middle.
  wxPoint ScrollTo(CDesignWindow* window, const xobject<VControlBase>& control) {
    const VRect r = control->GetAbsoluteRect();
    const wxPoint centre(r.left + r.width / 2, r.top + r.height / 2);
    window->Scroll(0, std::max(0, (r.top - 20) / 10));
    EXPECT_TRUE(PumpUntil(
        [&] { return wxRect(window->GetClientSize()).Contains(window->CalcScrolledPosition(centre)); }, kRounds));
    return centre;
  }
  std::string TabText(CDesignWindow* window) {
    wxAuiNotebook* documents = Frame().GetNotebook();
    return documents->GetPageText(documents->GetPageIndex(window->GetParent())).utf8_string();
  }
  bool OutputNames(const std::vector<std::string>& parts) {
    const std::string line = LastOutputLine();
    for (const std::string& part : parts) {
      if (line.find(part) == std::string::npos) return false;
    }
    return true;
  }
};

// Characters code page 936 lacks, kept out of the test macros: those quote their arguments in
// the code page.
const std::string kEmoji = Utf8(u8"😀");
const std::string kLost = Utf8(u8"😀𠀀");
const std::string kMixed = Utf8(u8"A中😀B𠀀C€D");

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

// A paste into a cell: Chinese and the euro sign go in; text with an emoji or a character
// beyond GBK stays in its cell unwritten, and the output pane names the field and the characters.
TEST_F(TextInputTest, ACellRefusesTextTheCodePageCannotHoldNamingTheField) {
  const std::string path = CopySample("login.ui");
  CDesignWindow* window = Open(path);
  ASSERT_TRUE(window);
  const xobject<VControlBase> title = Child(window, "lblTitle");
  PasteCaption(window, title, u8"中文标题€", "中文标题€");

  PutOnClipboard(u8"A中😀B𠀀C€D");
  PasteIntoCell("Caption");
  ASSERT_TRUE(PumpUntil([&] { return CellText() == kMixed; }, kRounds)) << CellText();
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return OutputNames({"lblTitle", "Caption", kLost}); }, kRounds)) << LastOutputLine();
  EXPECT_EQ(CellText(), kMixed);
  EXPECT_STREQ(title->GetPropString("Caption").c_str(), "中文标题€");
  Shot("7-emoji-refused");

  // Escape gives the cell its text back; the saved form holds the caption as typed.
  input.Key(keysym::kEscape);
  ASSERT_TRUE(PumpUntil([&] { return CellText() != kMixed; }, kRounds));
  ASSERT_TRUE(Frame().RunCommand(cmd::kSave));
  ASSERT_TRUE(PumpUntil([&] { return !ActiveDoc()->IsModified(); }, kRounds));
  xobject<CUIDoc> saved(new CUIDoc(StudioDefinitions()));
  saved->Load(path.c_str());
  EXPECT_STREQ(saved->GetForm()->FindChildByName("lblTitle")->GetPropString("Caption").c_str(), "中文标题€");

  // Leaving the refused text for another control writes none of it either.
  PasteIntoCell("Caption");
  ASSERT_TRUE(PumpUntil([&] { return CellText() == kMixed; }, kRounds)) << CellText();
  const xobject<VControlBase> user = Child(window, "loginArea")->FindChildByName("lblUser");
  ClickControl(window, user);
  EXPECT_STREQ(title->GetPropString("Caption").c_str(), "中文标题€");
  EXPECT_FALSE(ActiveDoc()->IsModified());

  // Copied controls whose text gained such a character are not pasted.
  const int32_t children = window->GetUIDoc().GetForm()->GetChildCount();
  ClickControl(window, title);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window; }, kRounds));
  input.Key('c', true);
  ASSERT_TRUE(PumpUntil([&] { return ClipboardText().find(Utf8(u8"中文标题€")) != std::string::npos; }, kRounds));
  std::string copied = ClipboardText();
  copied.insert(copied.find(Utf8(u8"中文标题€")), kEmoji);
  PutOnClipboard(copied);
  input.Key('v', true);
  ASSERT_TRUE(PumpUntil([&] { return OutputNames({Utf8(u8"剪贴板"), kEmoji}); }, kRounds)) << LastOutputLine();
  EXPECT_EQ(window->GetUIDoc().GetForm()->GetChildCount(), children);
  EXPECT_FALSE(ActiveDoc()->IsModified());
}

TEST_F(TextInputTest, ACodePaneEditShowsAtOnceAndLeavesOutWhatTheCodePageLacks) {
  const std::string path = CopySample("login.ui");
  CDesignWindow* window = Open(path);
  ASSERT_TRUE(window);
  const xobject<VControlBase> greeting = Child(window, "greeting");
  ASSERT_TRUE(greeting);
  const std::string code = greeting->GetPropString("Code").c_str();
  CCodeBar* pane = Frame().GetCodeBar();
  wxStyledTextCtrl* editor = pane->GetEditor();

  // A double click opens the control's code; opening it is no edit. The control lies low on
  // the form: the view is scrolled down to it first.
  const wxPoint centre = ScrollTo(window, greeting);
  input.DoubleClick(OnScreen(window, centre.x, centre.y));
  ASSERT_TRUE(PumpUntil([&] { return pane->control.get() == greeting.get() && wxWindow::FindFocus() == editor; },
                        kRounds));
  PumpUntil([] { return false; }, 5);
  EXPECT_EQ(TabText(window), "login.ui");
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kSave));

  input.Type("x");
  ASSERT_TRUE(PumpUntil([&] { return TabText(window) == "login.ui*"; }, kRounds)) << TabText(window);
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kSave));
  EXPECT_EQ(editor->GetText().utf8_string(), "x" + code);

  // A paste keeps what the code page holds and leaves the rest out, saying so; the code pane
  // stays in front.
  PutOnClipboard(u8"好😀𠀀");
  input.Key('v', true);
  ASSERT_TRUE(PumpUntil([&] { return editor->GetText().utf8_string() == Utf8(u8"x好") + code; }, kRounds))
      << editor->GetText().utf8_string();
  EXPECT_TRUE(OutputNames({"greeting", "Code", kLost})) << LastOutputLine();
  auto* paneTabs = dynamic_cast<wxBookCtrlBase*>(pane->GetParent());
  ASSERT_TRUE(paneTabs);
  EXPECT_EQ(paneTabs->GetCurrentPage(), pane);

  ASSERT_TRUE(Frame().RunCommand(cmd::kSave));
  ASSERT_TRUE(PumpUntil([&] { return !ActiveDoc()->IsModified(); }, kRounds));
  xobject<CUIDoc> saved(new CUIDoc(StudioDefinitions()));
  saved->Load(path.c_str());
  EXPECT_EQ(std::string(saved->GetForm()->FindChildByName("greeting")->GetPropString("Code").c_str()),
            "x好" + code);

  // Selecting another control empties the pane; that is no edit either.
  const xobject<VControlBase> title = Child(window, "lblTitle");
  ScrollTo(window, title);
  ClickControl(window, title);
  ASSERT_TRUE(PumpUntil([&] { return !pane->control; }, kRounds));
  PumpUntil([] { return false; }, 5);
  EXPECT_EQ(TabText(window), "login.ui");
  EXPECT_FALSE(ActiveDoc()->IsModified());
}

}  // namespace

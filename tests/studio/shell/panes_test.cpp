/*
 * Checks the text conversion helpers and the output, code and clipboard panes on their own. Lines
 * appended to the script host's log reach the output list either through DrainLog or the pane's
 * timer, while the compile list takes lines directly. The code editor holds UTF-8 and hands back
 * narrow text, and the clipboard wrapper converts Unicode clipboard text to the narrow code page.
 */
#include <thread>

#include <wx/clipbrd.h>

#include "shell_fixture.h"
#include "studio/model/studio_log.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/command_table.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_clipboard.h"
#include "studio/shell/wx_text.h"

namespace {

// Copies a list box's strings as UTF-8 so they compare with plain byte strings.
std::vector<std::string> Entries(wxListBox* list) {
  std::vector<std::string> entries;
  for (unsigned i = 0; i < list->GetCount(); ++i) entries.push_back(list->GetString(i).utf8_string());
  return entries;
}

}  // namespace

// ToWx reads narrow text in the program's code page and FromWx gives back the same bytes; empty
// text stays empty.
TEST(WxText, ChineseTextCrossesBothWays) {
  const wxString wide = ToWx("中文界面");  // GBK bytes in this program
  EXPECT_EQ(wide.utf8_string(), Utf8(u8"中文界面"));
  EXPECT_STREQ(FromWx(wide).c_str(), "中文界面");
  EXPECT_TRUE(ToWx("").empty());
}

TEST_F(ShellTest, LoggedLineWithANewlineBecomesTwoEntries) {
  ASSERT_TRUE(Start());
  Script_Log* log = ScriptHost::Program().GetLog();
  log->Append("", {"first\nsecond"});
  COutputBar* output = Frame().GetOutputBar();
  output->DrainLog(log);
  const std::vector<std::string> entries = Entries(output->GetOutputList());
  ASSERT_EQ(entries.size(), 2u);
  // The first entry carries a bracketed time prefix. Only its length and the part from index 9
  // (".000]first") are checked, so the actual time never matters, and the line after the newline
  // gets no prefix.
  EXPECT_EQ(entries[0].size(), std::string("[hh:mm:ss.000]first").size()) << entries[0];
  EXPECT_EQ(entries[0].substr(9), ".000]first");
  EXPECT_EQ(entries[1], "second");
}

// Four threads each append 50 numbered lines. Lines from different threads may interleave, but
// each thread's numbers must come out as 0 through 49 in order.
TEST_F(ShellTest, LinesOfFourThreadsArriveInQueueOrder) {
  ASSERT_TRUE(Start());
  Script_Log* log = ScriptHost::Program().GetLog();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([log, t] {
      for (int i = 0; i < 50; ++i) log->Append("", {sstring::FromFormat("%d %d", t, i)});
    });
  }
  for (std::thread& thread : threads) thread.join();
  COutputBar* output = Frame().GetOutputBar();
  output->DrainLog(log);
  const std::vector<std::string> entries = Entries(output->GetOutputList());
  ASSERT_EQ(entries.size(), 200u);
  int next[4] = {0, 0, 0, 0};
  for (const std::string& entry : entries) {
    int t = -1, i = -1;
    // The thread and line number are parsed from the text after the first ']'.
    ASSERT_EQ(sscanf(entry.c_str() + entry.find(']') + 1, "%d %d", &t, &i), 2) << entry;
    EXPECT_EQ(i, next[t]++);
  }
}

// There is no explicit drain here; the line must reach the list while events are pumped.
TEST_F(ShellTest, DrainTimerMovesLoggedLines) {
  ASSERT_TRUE(Start());
  ScriptHost::Program().GetLog()->Append("", {"from a page"});
  wxListBox* list = Frame().GetOutputBar()->GetOutputList();
  EXPECT_TRUE(PumpUntil([list] { return list->GetCount() == 1; }));
}

TEST_F(ShellTest, CompileListTakesLines) {
  ASSERT_TRUE(Start());
  COutputBar* output = Frame().GetOutputBar();
  // Empty input adds no entry and "one\ntwo" becomes two entries; Clear empties the list again.
  output->AddLines("");
  output->AddLines("one\ntwo");
  EXPECT_EQ(Entries(output->GetCompileList()), (std::vector<std::string>{"one", "two"}));
  output->Clear();
  EXPECT_EQ(output->GetCompileList()->GetCount(), 0u);
}

TEST_F(ShellTest, IdleCodeEditorIsDisabledAndEmpty) {
  ASSERT_TRUE(Start());
  CCodeBar* code = Frame().GetCodeBar();
  EXPECT_FALSE(code->GetEditor()->IsEnabled());
  EXPECT_STREQ(code->GetText().c_str(), "");
}

TEST_F(ShellTest, CodeEditorKeepsUtf8AndGivesBackAnsi) {
  ASSERT_TRUE(Start());
  CCodeBar* code = Frame().GetCodeBar();
  code->SetText("@{ echo \"你好\"; }");
  EXPECT_EQ(code->GetEditor()->GetText().utf8_string(), Utf8(u8"@{ echo \"你好\"; }"));
  EXPECT_STREQ(code->GetText().c_str(), "@{ echo \"你好\"; }");
}

// At 12000 lines the numbers need five digits, so after zooming to 10 and refitting, the number
// margin must exceed 30 pixels.
TEST_F(ShellTest, ZoomWidensTheNumberMarginForMoreDigits) {
  ASSERT_TRUE(Start());
  CCodeBar* code = Frame().GetCodeBar();
  std::string text;
  for (int i = 0; i < 12000; ++i) text += "x\n";
  code->SetText(text.c_str());
  code->GetEditor()->SetZoom(10);
  code->FitNumberMargin();
  EXPECT_GT(code->GetEditor()->GetMarginWidth(CCodeBar::kNumberMargin), 30);
}

// Copy is off while the editor is disabled. Once the editor has focus, the frame's Cut and Paste
// act on its selection, characters 4 to 7 ("def"). If focus never arrives the test is skipped, not
// failed.
TEST_F(ShellTest, CopyInTheFocusedEditorTakesItsSelection) {
  ASSERT_TRUE(Start());
  wxStyledTextCtrl* editor = Frame().GetCodeBar()->GetEditor();
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kCopy));
  editor->Enable();
  editor->SetText("abc def");
  editor->SetSelection(4, 7);
  editor->SetFocus();
  if (!PumpUntil([&] { return wxWindow::FindFocus() == editor; })) GTEST_SKIP() << "the editor got no focus";
  ASSERT_TRUE(Frame().RunCommand(cmd::kCut));
  EXPECT_EQ(editor->GetText(), "abc ");
  ASSERT_TRUE(Frame().RunCommand(cmd::kPaste));
  EXPECT_EQ(editor->GetText(), "abc def");
}

// SetText and GetText return 1 on success and 0 when there is nothing to set or read. A 0 read
// leaves the output string as it was ("kept").
TEST_F(ShellTest, ClipboardCarriesAnsiTextAndConvertsUnicode) {
  ASSERT_TRUE(Start());
  XClipboard clipboard;
  ASSERT_EQ(clipboard.SetText("控件 Label"), 1);
  sstring text;
  ASSERT_EQ(clipboard.GetText(text), 1);
  EXPECT_STREQ(text.c_str(), "控件 Label");
  // Nothing to copy leaves the clipboard as it was.
  EXPECT_EQ(clipboard.SetText(""), 0);
  ASSERT_EQ(clipboard.GetText(text), 1);
  EXPECT_STREQ(text.c_str(), "控件 Label");

  // Text another program put there: a character the code page lacks reads "?".
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Utf8(u8"中한"))));
  wxTheClipboard->Close();
  ASSERT_EQ(clipboard.GetText(text), 1);
  EXPECT_STREQ(text.c_str(), "中?");

  wxTheClipboard->Open();
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
  text = "kept";
  EXPECT_EQ(clipboard.GetText(text), 0);
  EXPECT_STREQ(text.c_str(), "kept");
}

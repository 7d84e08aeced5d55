/*
 * Checks what the studio opens at start and how its documents keep state. A file argument opens
 * only that file; no argument reopens the last run's files; a fresh home makes one new document.
 * Other tests cover the recent-file history across runs, load errors and UTF-16 or empty files,
 * the link between the document's and the model's modified flags, and saving a form with no root
 * control. Each test needs Start before it reads documents; Stop ends a run, and the next Start
 * sees what that run left behind.
 */
#include <wx/filehistory.h>

#include "shell_fixture.h"
#include "studio/shell/studio_doc.h"

TEST_F(ShellTest, UIArgumentOpensThatDocumentInsteadOfTheLastRunsOnes) {
  const std::string login = CopySample("login.ui");
  const std::string table = CopySample("table.ui");
  ASSERT_TRUE(Start({login}));
  // Ending the first run leaves the login document as the last run's open file, which the argument
  // to the second Start must override.
  Stop();
  ASSERT_TRUE(Start({table}));
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_EQ(Documents()[0]->GetFilename().utf8_string(), table);
  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  ASSERT_TRUE(doc && doc->GetUIDoc()->GetForm());
}

TEST_F(ShellTest, NoArgumentReopensTheLastRunsDocumentsAndMakesNoEmptyOne) {
  const std::string login = CopySample("login.ui");
  const std::string table = CopySample("table.ui");
  ASSERT_TRUE(Start({login, table}));
  Stop();
  ASSERT_TRUE(Start());
  std::vector<std::string> open;
  for (wxDocument* doc : Documents()) open.push_back(doc->GetFilename().utf8_string());
  EXPECT_EQ(open, (std::vector<std::string>{login, table}));
}

// SetUp removes the settings under HOME, so with no arguments this is a first run.
TEST_F(ShellTest, FirstRunWithoutArgumentsMakesOneNewDocument) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_FALSE(Documents()[0]->GetDocumentSaved());
}

TEST_F(ShellTest, RecentFilesKeepEightAcrossRuns) {
  ASSERT_TRUE(Start());
  wxDocManager* docs = StudioApp().GetDocManager();
  // Ten files go in and eight survive; the last one added, f9, is listed first.
  for (int i = 0; i < 10; ++i) docs->AddFileToHistory(wxString::Format("%s/f%d.ui", work.path(), i));
  Stop();
  ASSERT_TRUE(Start());
  wxFileHistory* history = StudioApp().GetDocManager()->GetFileHistory();
  ASSERT_EQ(history->GetCount(), 8u);
  EXPECT_EQ(history->GetHistoryFile(0).utf8_string(), work / "f9.ui");
}

TEST_F(ShellTest, DamagedDocumentShowsTheModelsErrorAndOpensNothing) {
  const std::string bad = work / "bad.ui";
  // The brace is never closed, so the load fails. The fixture's error prompt records the message
  // instead of showing a dialog.
  WriteWholeFile(bad, "Form { Name:\"x\" ");
  EXPECT_FALSE(Start({bad}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(bad), std::string::npos) << errors[0];
  EXPECT_TRUE(Documents().empty());
}

TEST_F(ShellTest, UTF16DocumentLoadsThroughTheModel) {
  // The bytes past the first zero used to be dropped: a UTF-16 file opened empty.
  const std::string text = ReadWholeFile(std::string(VY_SAMPLES_DIR) + "/studio/demo/forms/login.ui");
  // A UTF-16 little-endian byte order mark, then each ASCII byte followed by a zero byte, so "F"
  // becomes "F\0".
  std::string wide = "\xFF\xFE";
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) continue;  // ASCII is enough to show the decoding
    wide += c;
    wide += '\0';
  }
  const std::string path = work / "wide.ui";
  WriteWholeFile(path, wide);
  ASSERT_TRUE(Start({path})) << (errors.empty() ? "" : errors[0]);
  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->GetUIDoc()->GetForm());
}

TEST_F(ShellTest, ModelEditsMakeTheDocumentModified) {
  const std::string login = CopySample("login.ui");
  ASSERT_TRUE(Start({login}));
  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->IsModified());
  // Alignment and drops mark only the model; closing must still see the edit.
  doc->GetUIDoc()->SetModified(true);
  EXPECT_TRUE(doc->IsModified());
  // Clearing the document's flag must also clear the model's flag.
  doc->Modify(false);
  EXPECT_FALSE(doc->GetUIDoc()->IsModified());
}

TEST_F(ShellTest, EmptyUIFileOpensEmpty) {
  const std::string path = work / "empty.ui";
  WriteWholeFile(path, "");
  ASSERT_TRUE(Start({path}));
  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->GetUIDoc()->GetForm());
}

TEST_F(ShellTest, ADocumentWhoseFormWasDeletedSavesAnEmptyFileAndCloses) {
  const std::string path = CopySample("login.ui");
  ASSERT_TRUE(Start({path}));
  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  ASSERT_TRUE(doc);
  doc->GetUIDoc()->RemoveControl(doc->GetUIDoc()->GetForm());
  doc->Modify(true);
  // The save question is answered yes, so closing writes the form-less model to the file.
  saveAnswer = wxYES;
  EXPECT_TRUE(StudioApp().GetDocManager()->CloseDocument(doc, false));
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(Documents().empty());
}

/*
 * Exercises the studio's command table through the running frame of the ShellTest fixture. The
 * tests cover which commands are enabled with and without a project, starting and stopping the
 * local server with an HTTP check of a generated page, building a project and its tree, saving all
 * documents, compiling and opening a damaged project. Paths a command will be given are pushed
 * onto choices before that command runs. Messages the studio shows are read back from errors.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "studio/model/page_generation.h"
#include "studio/shell/command_table.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/workspace_pane.h"
#include "tests/support/listening_addresses.h"

namespace {

// The status line of one GET on loopback; empty when nothing answered.
std::string GetStatusLine(int port, const std::string& path) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // A five-second receive timeout stops a server that accepts but never answers from hanging the
  // test: recv then fails and the answer stays empty.
  timeval timeout{5, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // The request is sent only when the connection succeeds, so a closed port yields an empty status
  // line.
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    // HTTP/1.1 requires the Host header, so a request without it could be refused.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE, which would end the
    // whole test process.
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[256];
    // A single read of at most 256 bytes is taken, and the status line is expected to arrive
    // within it.
    const ssize_t got = recv(s, buffer, sizeof(buffer), 0);
    if (got > 0) answer.assign(buffer, got);
  }
  close(s);
  // This keeps only the text before the first CRLF, so "HTTP/1.1 200 OK\r\nContent-Type..."
  // becomes "HTTP/1.1 200 OK". When no CRLF is found, npos keeps the whole answer, and an empty
  // answer stays empty.
  return answer.substr(0, answer.find("\r\n"));
}

}  // namespace

TEST_F(ShellTest, ProjectCommandsAreDisabledWithoutAProject) {
  ASSERT_TRUE(Start());
  for (int id : {cmd::kNewUI, cmd::kAddExistingUI, cmd::kCompileAll, cmd::kNew, cmd::kSaveProject,
                 cmd::kCloseProject, cmd::kClean, cmd::kUndo}) {
    EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
  }
  for (int id : {cmd::kNewProject, cmd::kOpenProject, cmd::kSaveAll, cmd::kAbout, cmd::kOnlineManual}) {
    EXPECT_TRUE(Frame().IsCommandEnabled(id)) << id;
  }
  // Running a disabled command reports failure instead of acting.
  EXPECT_FALSE(Frame().RunCommand(cmd::kNewUI));
}

TEST_F(ShellTest, ServerCommandsFollowTheServersStatusAndAGeneratedPageAnswers) {
  const std::string page = site / "table.ui";
  std::filesystem::copy_file(SamplePath("studio/demo/forms/table.ui"), page);
  WriteServerConfig();
  ASSERT_TRUE(Start({page}));
  // The server object exists before it is started, which is why only Start is enabled at first.
  ASSERT_TRUE(ScriptHost::Program().GetServer());
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kStartServer));
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kStopServer));
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kRestartServer));

  ASSERT_TRUE(Frame().RunCommand(cmd::kStartServer));
  // The preview answers the designer's machine only.
  EXPECT_EQ(test_support::ListeningAddresses(port), std::vector<std::string>{"0100007F"});
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kStartServer));
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kStopServer));
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kRestartServer));

  auto* doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
  // The compile list is collected only to explain a failure in which the .aspx page was not
  // written.
  GenerateDocumentCommand(ScriptHost::Program(), *doc->GetUIDoc(), *Frame().GetOutputBar());
  wxListBox* compiled = Frame().GetOutputBar()->GetCompileList();
  std::string lines;
  for (unsigned i = 0; i < compiled->GetCount(); ++i) lines += compiled->GetString(i).utf8_string() + "\n";
  ASSERT_TRUE(std::filesystem::exists(site / "table.aspx")) << lines;
  EXPECT_EQ(GetStatusLine(port, "/table.aspx"), "HTTP/1.1 200 OK");
  // After a restart, the same generated page must still be served.
  EXPECT_TRUE(Frame().RunCommand(cmd::kRestartServer));
  EXPECT_EQ(GetStatusLine(port, "/table.aspx"), "HTTP/1.1 200 OK");

  ASSERT_TRUE(Frame().RunCommand(cmd::kStopServer));
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kStartServer));
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kStopServer));
}

TEST_F(ShellTest, ProjectCommandsBuildTheTree) {
  ASSERT_TRUE(Start());
  const std::string project = work / "demo.vyprj";
  choices.push_back({project});
  ASSERT_TRUE(Frame().RunCommand(cmd::kNewProject));
  ASSERT_TRUE(ScriptHost::Program().project);
  EXPECT_TRUE(std::filesystem::exists(project));
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kNewUI));

  const std::string first = work / "Forms/a.ui";
  std::filesystem::create_directories(work / "Forms");
  choices.push_back({first});
  ASSERT_TRUE(Frame().RunCommand(cmd::kNewUI));
  EXPECT_TRUE(std::filesystem::exists(first));
  // A new UI file is created empty on disk.
  EXPECT_EQ(std::filesystem::file_size(first), 0u);
  // The new project closed the start-up document; the new file is open.
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_EQ(Documents()[0]->GetFilename().utf8_string(), first);

  // Already listed in another case, and not a .ui file: nothing is added.
  WriteWholeFile(work / "forms/b.ui", "");
  WriteWholeFile(work / "notes.txt", "");
  // This one choice holds three paths. One differs from a.ui only in case, and one is not a .ui
  // file. Only b.ui is added, so the count goes from 1 to 2, and the entry is stored relative to
  // the project.
  choices.push_back({work / "FORMS/A.UI", work / "notes.txt", work / "forms/b.ui"});
  ASSERT_TRUE(Frame().RunCommand(cmd::kAddExistingUI));
  CProject& opened = *ScriptHost::Program().project;
  ASSERT_EQ(opened.GetUIFileCount(), 2);
  EXPECT_STREQ(opened.GetUIFileEntry(1).c_str(), "forms/b.ui");

  // "Forms" and "forms" share one folder item under "界面".
  wxTreeCtrl* tree = Frame().GetWorkSpace()->GetTree();
  wxTreeItemIdValue cookie;
  // The first child of the root is the UI folder. Its one direct child is the shared forms folder,
  // and its three descendants are that folder, a.ui and b.ui.
  const wxTreeItemId uiFolder = tree->GetFirstChild(tree->GetRootItem(), cookie);
  EXPECT_EQ(tree->GetChildrenCount(uiFolder, false), 1u);
  EXPECT_EQ(tree->GetChildrenCount(uiFolder, true), 3u);

  // The project file on disk lists both.
  CProject reread;
  // Reading the project file again shows that adding the files also saved the project.
  reread.Load(project.c_str());
  EXPECT_EQ(reread.GetUIFileCount(), 2);
}

TEST_F(ShellTest, SaveAllShowsAFailedSaveAndSavesTheRest) {
  std::filesystem::create_directories(work / "sub");
  const std::string lost = work / "sub/login.ui";
  const std::string kept = work / "table.ui";
  std::filesystem::copy_file(SamplePath("studio/demo/forms/login.ui"), lost);
  std::filesystem::copy_file(SamplePath("studio/demo/forms/table.ui"), kept);
  ASSERT_TRUE(Start({lost, kept}));
  // Both documents are marked modified, so save-all must write each one.
  for (wxDocument* doc : Documents()) doc->Modify(true);
  // The first document's folder becomes a file: its save cannot succeed.
  std::filesystem::remove_all(work / "sub");
  WriteWholeFile(work / "sub", "");
  // The kept file is emptied, so a size above zero proves save-all rewrote it.
  WriteWholeFile(kept, "");
  ASSERT_TRUE(Frame().RunCommand(cmd::kSaveAll));
  // The failed document yields exactly one error, the command still succeeds, and only the failed
  // document stays modified.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Documents()[0]->IsModified());
  EXPECT_FALSE(Documents()[1]->IsModified());
  EXPECT_GT(std::filesystem::file_size(kept), 0u);
}

TEST_F(ShellTest, CompileGeneratesTheActiveDocument) {
  const std::string table = CopySample("table.ui");
  ASSERT_TRUE(Start({table}));
  // Compile acts on the active document, which is set only after events have been pumped.
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetActiveStudioDoc() != nullptr; }));
  const StudioCommand* compile = FindCommand(cmd::kCompile);
  ASSERT_TRUE(compile);
  EXPECT_STREQ(compile->accelerator, "Alt+F7");
  ASSERT_TRUE(Frame().RunCommand(cmd::kCompile));
  EXPECT_TRUE(std::filesystem::exists(work / "table.aspx"));
  EXPECT_EQ(Frame().GetOutputBar()->GetCompileList()->GetCount(), 2u);  // start and timing lines
}

TEST_F(ShellTest, FailedSaveShowsItsText) {
  std::filesystem::create_directories(work / "sub");
  const std::string path = work / "sub/login.ui";
  std::filesystem::copy_file(SamplePath("studio/demo/forms/login.ui"), path);
  ASSERT_TRUE(Start({path}));
  wxDocument* doc = Documents()[0];
  doc->Modify(true);
  // The folder becomes a file: nothing can be written below it.
  std::filesystem::remove_all(work / "sub");
  WriteWholeFile(work / "sub", "");
  EXPECT_FALSE(doc->Save());
  ASSERT_EQ(errors.size(), 1u);
  // The message shown for a failed save is checked word for word, and the document keeps its
  // modified mark.
  EXPECT_EQ(errors[0], Utf8(u8"保存时出错：无法创建文件!"));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ShellTest, DamagedProjectShowsTheModelsErrorAndOpensNothing) {
  ASSERT_TRUE(Start());
  const std::string damaged = work / "bad.vyprj";
  // The braces are left unclosed, so the model's parser rejects the file.
  WriteWholeFile(damaged, "project { files { 1:\"a.ui\" ");
  choices.push_back({damaged});
  ASSERT_TRUE(Frame().RunCommand(cmd::kOpenProject));
  ASSERT_EQ(errors.size(), 1u) << "no error shown";
  EXPECT_FALSE(ScriptHost::Program().project);
  EXPECT_EQ(Frame().GetWorkSpace()->GetTree()->GetCount(), 0u);
}

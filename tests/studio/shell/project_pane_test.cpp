/*
 * Tests the project pane against a real project file. The fixture copies two sample forms into the
 * work folder, one of them into a subfolder, saves a project listing both and opens it through the
 * Open Project command. Find walks the tree depth-first for file items by their stored path, and
 * DoubleClick sends the tree's activation event. Dialog answers are queued in choices, saveAnswer
 * and saveAnswers, and asked collects each question put.
 */
#include "shell_fixture.h"
#include "studio/shell/command_table.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/workspace_pane.h"
#include "tests/support/test_files.h"

namespace {

// A project in the work folder listing forms/login.ui and table.ui, open in the studio.
class ProjectPaneTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(work / "forms");
    login = work / "forms/login.ui";
    table = work / "table.ui";
    std::filesystem::copy_file(SamplePath("studio/demo/forms/login.ui"), login);
    std::filesystem::copy_file(SamplePath("studio/demo/forms/table.ui"), table);
    project = work / "demo.vyprj";
    CProject made;
    made.SetPath(project.c_str());
    made.AddUIFile(login.c_str());
    made.AddUIFile(table.c_str());
    made.Save(project.c_str());
    ASSERT_TRUE(Start());
    // The project path is queued before the command runs, so Open Project receives it.
    choices.push_back({project});
    ASSERT_TRUE(Frame().RunCommand(cmd::kOpenProject));
    pane = Frame().GetWorkSpace();
    tree = pane->GetTree();
  }

  // The item of a relative path such as "forms/login.ui"; invalid when none.
  wxTreeItemId Find(const std::string& relative, wxTreeItemId from = wxTreeItemId()) {
    // A match needs the file image as well as an equal stored path, so a folder item of the same
    // name is passed over. The first match found depth-first wins.
    if (!from.IsOk()) from = tree->GetRootItem();
    if (pane->ItemImage(from) == CWorkSpaceBar::kFileImage && pane->ItemPath(from).c_str() == relative) return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(from, cookie); child.IsOk(); child = tree->GetNextChild(from, cookie)) {
      if (wxTreeItemId found = Find(relative, child); found.IsOk()) return found;
    }
    return wxTreeItemId();
  }
  // The event goes through the tree's own handler, as a real double-click would.
  void DoubleClick(const wxTreeItemId& item) {
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, item);
    tree->GetEventHandler()->ProcessEvent(event);
  }
  // Null when no open document has that path.
  CVyStudioDoc* Open(const std::string& path) { return Frame().FindOpenDocument(path.c_str()); }

  std::string login, table, project;
  CWorkSpaceBar* pane = nullptr;
  wxTreeCtrl* tree = nullptr;
};

}  // namespace

// The root and the first group item are not files, so double-clicking them opens nothing. A file
// item opens once, and a second double-click adds no document, keeping the count at before plus
// one.
TEST_F(ProjectPaneTest, DoubleClickOpensFileItemsOnly) {
  const size_t before = Documents().size();
  DoubleClick(tree->GetRootItem());
  wxTreeItemIdValue cookie;
  DoubleClick(tree->GetFirstChild(tree->GetRootItem(), cookie));  // "界面"
  EXPECT_EQ(Documents().size(), before);

  const wxTreeItemId item = Find("forms/login.ui");
  ASSERT_TRUE(item.IsOk());
  DoubleClick(item);
  ASSERT_TRUE(Open(login));
  // A second double-click shows the open document again instead of opening another.
  DoubleClick(item);
  EXPECT_EQ(Documents().size(), before + 1);
}

TEST_F(ProjectPaneTest, ContextMenuCommandsFollowTheSelection) {
  std::unique_ptr<wxMenu> menu(pane->CreateContextMenu());
  for (int id : {cmd::kOpenItem, cmd::kCompile, cmd::kCompileAll, cmd::kNewUI, cmd::kAddExistingUI, cmd::kNewProject,
                 cmd::kOpenProject, cmd::kCloseProject, cmd::kRemoveFile}) {
    EXPECT_TRUE(menu->FindItem(WindowIdOf(id))) << id;
  }
  tree->SelectItem(tree->GetRootItem());
  for (int id : {cmd::kOpenItem, cmd::kCompile, cmd::kRemoveFile, cmd::kCloseProject}) {
    EXPECT_FALSE(pane->IsCommandEnabled(id)) << id;
  }
  EXPECT_TRUE(pane->IsCommandEnabled(cmd::kCompileAll));
  tree->SelectItem(Find("table.ui"));
  EXPECT_TRUE(pane->IsCommandEnabled(cmd::kOpenItem));
  // A closed file is generated from its file, with the start and timing lines.
  ASSERT_TRUE(pane->RunCommand(cmd::kCompile));
  EXPECT_TRUE(std::filesystem::exists(work / "table.aspx"));
  EXPECT_EQ(Frame().GetOutputBar()->GetCompileList()->GetCount(), 2u);
  ASSERT_TRUE(pane->RunCommand(cmd::kOpenItem));
  EXPECT_TRUE(Open(table));
  // An open one from memory.
  std::filesystem::remove(work / "table.aspx");
  ASSERT_TRUE(pane->RunCommand(cmd::kCompile));
  EXPECT_TRUE(std::filesystem::exists(work / "table.aspx"));
}

// Removing a modified open file asks once. Cancel keeps the document, the project entry and the
// tree item, while No closes the document and drops both. The removal lives only in memory: the
// saved project still lists two files.
TEST_F(ProjectPaneTest, RemovingAModifiedOpenFileAsksFirst) {
  const wxTreeItemId item = Find("forms/login.ui");
  tree->SelectItem(item);
  ASSERT_TRUE(pane->RunCommand(cmd::kOpenItem));
  CVyStudioDoc* doc = Open(login);
  ASSERT_TRUE(doc);
  doc->GetUIDoc()->SetModified(true);

  saveAnswer = wxCANCEL;
  ASSERT_TRUE(pane->RunCommand(cmd::kRemoveFile));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(Open(login));
  EXPECT_EQ(ScriptHost::Program().project->GetUIFileCount(), 2);
  EXPECT_TRUE(Find("forms/login.ui").IsOk());

  saveAnswer = wxNO;
  ASSERT_TRUE(pane->RunCommand(cmd::kRemoveFile));
  EXPECT_FALSE(Open(login));
  EXPECT_EQ(ScriptHost::Program().project->GetUIFileCount(), 1);
  EXPECT_FALSE(Find("forms/login.ui").IsOk());
  // Neither the file nor the project file is touched until the project is saved again.
  EXPECT_TRUE(std::filesystem::exists(login));
  CProject reread;
  reread.Load(project.c_str());
  EXPECT_EQ(reread.GetUIFileCount(), 2);
}

// With a modified document open, New Project asks first. Cancel keeps the old project path and the
// document. Yes closes every document and leaves an empty project, with its file written to disk.
TEST_F(ProjectPaneTest, NewProjectAsksAboutModifiedDocumentsAndCancelKeepsTheOldOne) {
  tree->SelectItem(Find("table.ui"));
  ASSERT_TRUE(pane->RunCommand(cmd::kOpenItem));
  Open(table)->Modify(true);
  saveAnswer = wxCANCEL;
  choices.push_back({work / "other.vyprj"});
  ASSERT_TRUE(pane->RunCommand(cmd::kNewProject));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_STREQ(ScriptHost::Program().project->GetPath().c_str(), project.c_str());
  EXPECT_TRUE(Open(table));

  saveAnswer = wxYES;
  choices.push_back({work / "other.vyprj"});
  ASSERT_TRUE(pane->RunCommand(cmd::kNewProject));
  EXPECT_EQ(ScriptHost::Program().project->GetUIFileCount(), 0);
  EXPECT_TRUE(Documents().empty());
  EXPECT_TRUE(std::filesystem::exists(work / "other.vyprj"));
}

// Both modified documents are asked about. No for the first followed by Cancel for the second must
// leave both open and still modified, and the old project in place.
TEST_F(ProjectPaneTest, NewProjectCancelledAtTheLastQuestionKeepsEveryEdit) {
  for (const char* item : {"forms/login.ui", "table.ui"}) {
    tree->SelectItem(Find(item));
    ASSERT_TRUE(pane->RunCommand(cmd::kOpenItem));
  }
  Open(login)->Modify(true);
  Open(table)->Modify(true);
  // The document answered No used to be closed before the Cancel came.
  saveAnswers = {wxNO, wxCANCEL};
  choices.push_back({work / "other.vyprj"});
  ASSERT_TRUE(pane->RunCommand(cmd::kNewProject));
  EXPECT_EQ(asked.size(), 2u);
  for (const std::string& path : {login, table}) {
    ASSERT_TRUE(Open(path)) << path;
    EXPECT_TRUE(Open(path)->IsModified()) << path;
  }
  EXPECT_STREQ(ScriptHost::Program().project->GetPath().c_str(), project.c_str());
}

// The project in site/ lists a file in elsewhere/, so the pane stores and matches its whole path.
// The item sits directly under the first group item, and Compile writes far.aspx beside the file.
// Opening and Remove then work on that same path.
TEST_F(ProjectPaneTest, AFileOutsideTheProjectFolderIsOpenedGeneratedAndRemovedByItsWholePath) {
  std::filesystem::create_directories(work / "site");
  std::filesystem::create_directories(work / "elsewhere");
  const std::string far = work / "elsewhere/far.ui";
  std::filesystem::copy_file(SamplePath("studio/demo/forms/table.ui"), far);
  const std::string inner = work / "site/inner.vyprj";
  CProject made;
  made.SetPath(inner.c_str());
  made.AddUIFile(far.c_str());
  made.Save(inner.c_str());
  choices.push_back({inner});
  ASSERT_TRUE(Frame().RunCommand(cmd::kOpenProject));

  const wxTreeItemId item = Find(far);
  ASSERT_TRUE(item.IsOk());
  // Listed directly under "界面", with no folder named after the empty piece before "/".
  wxTreeItemIdValue cookie;
  EXPECT_EQ(tree->GetItemParent(item), tree->GetFirstChild(tree->GetRootItem(), cookie));
  EXPECT_STREQ(pane->ItemFilePath(item).c_str(), far.c_str());
  tree->SelectItem(item);
  ASSERT_TRUE(pane->RunCommand(cmd::kCompile));
  EXPECT_TRUE(std::filesystem::exists(work / "elsewhere/far.aspx"));
  DoubleClick(item);
  EXPECT_TRUE(Open(far));
  ASSERT_TRUE(pane->RunCommand(cmd::kRemoveFile));
  EXPECT_FALSE(Open(far));
  EXPECT_EQ(ScriptHost::Program().project->GetUIFileCount(), 0);
  EXPECT_FALSE(Find(far).IsOk());
}

// The studio driven as a designer drives it: pointer clicks, drags and keys made by the X
// server, through the menus, the panes, the grid and the questions; the checks read the
// document, the grid and the files. Screenshots of each stage go to the test artefacts.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>

#include <memory>
#include <string>
#include <vector>

#include "real_input_fixture.h"
#include "shell_fixture.h"
#include "studio/design/toolbox_model.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_drop_target.h"
#include "studio/shell/design_window.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/toolbox_pane.h"
#include "studio/shell/workspace_pane.h"
#include "studio/shell/wx_text.h"

namespace {

// The view's own drop target, counting the drag positions it answered: the source has its
// answer to the first once the second arrives, and only then may the button be released.
class CountingDropTarget : public CDesignDropTarget {
 public:
  using CDesignDropTarget::CDesignDropTarget;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override {
    ++positions;
    return CDesignDropTarget::OnDragOver(x, y, suggested);
  }
  int positions = 0;
};

const std::vector<int> kYesNoCancel = {GtkCalls::kResponseYes, GtkCalls::kResponseNo, GtkCalls::kResponseCancel};

}  // namespace

TEST_F(RealInputTest, CopyPasteThenDeleteAnsweredCancelAndYes) {
  StartAt({CopySample("login.ui")});
  CDesignWindow* window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = ActiveWindow()) && window->IsShownOnScreen(); }, kRounds));
  CUIDoc& doc = window->GetUIDoc();
  const xobject<VControlBase> title = doc.GetForm()->FindChildByName("lblTitle");
  ASSERT_TRUE(title);
  const int32_t children = doc.GetForm()->GetChildCount();

  ClickControl(window, title);
  EXPECT_EQ(GridValue("Position/Left"), std::to_string(title->GetPosition().left));
  input.Key('c', true);
  input.Key('v', true);
  ASSERT_TRUE(PumpUntil([&] { return doc.GetForm()->GetChildCount() == children + 1; }, kRounds));
  const xobject<VControlBase> copy = doc.GetForm()->GetChildAt(children);
  EXPECT_EQ(copy->GetName(), "lblTitle");
  EXPECT_EQ(copy->GetPosition().left, title->GetPosition().left + 10);
  // The grid shows the copy, so an edit now goes to it.
  ASSERT_TRUE(PumpUntil([&] { return Frame().GetPropManager()->GetControl().get() == copy.get(); }, kRounds));
  EXPECT_EQ(GridValue("Position/Left"), std::to_string(copy->GetPosition().left));
  EXPECT_EQ(GridValue("Position/Top"), std::to_string(copy->GetPosition().top));
  wxAuiNotebook* documents = Frame().GetNotebook();
  EXPECT_EQ(documents->GetPageText(documents->GetPageIndex(window->GetParent())).utf8_string(), "login.ui*");
  Shot("6-pasted");

  // Delete asks when the key is released: Cancel keeps the copy, Yes deletes it.
  AnswerQuestion(GtkCalls::kResponseCancel);
  input.Key(keysym::kDelete);
  ASSERT_TRUE(PumpUntil([&] { return steps.Done(); }, kRounds));
  PumpUntil([] { return false; }, 5);
  EXPECT_EQ(offered, kYesNoCancel);
  EXPECT_EQ(doc.GetForm()->GetChildCount(), children + 1);
  EXPECT_EQ(doc.GetForm()->IndexOfChild(copy.get()), children);

  AnswerQuestion(GtkCalls::kResponseYes);
  input.Key(keysym::kDelete);
  ASSERT_TRUE(PumpUntil([&] { return steps.Done() && doc.GetForm()->GetChildCount() == children; }, kRounds));
  EXPECT_EQ(offered, kYesNoCancel);
  EXPECT_EQ(doc.GetForm()->IndexOfChild(copy.get()), -1);
  EXPECT_TRUE(doc.GetForm()->FindChildByName("lblTitle"));
  EXPECT_FALSE(Frame().GetPropManager()->GetControl());
  EXPECT_FALSE(steps.Failed());
}

namespace {

// The toolbox item of a control type; an invalid id when the toolbox has none.
wxTreeItemId ToolboxItem(CToolboxBar* toolbox, const char* type) {
  wxTreeCtrl* tree = toolbox->GetTree();
  const xobject<ControlDefinitions>& definitions = StudioDefinitions();
  wxTreeItemIdValue outer, inner;
  for (wxTreeItemId category = tree->GetFirstChild(tree->GetRootItem(), outer); category.IsOk();
       category = tree->GetNextChild(tree->GetRootItem(), outer)) {
    for (wxTreeItemId item = tree->GetFirstChild(category, inner); item.IsOk(); item = tree->GetNextChild(category, inner)) {
      const int32_t index = toolbox->DefinitionOf(item);
      if (index >= 0 && definitions->GetAt(index)->GetAttr("type") == type) return item;
    }
  }
  return wxTreeItemId();
}

}  // namespace

class DesignerTest : public RealInputTest {
 protected:
  // Drags the toolbox item of a type onto a document point of the view, as a designer does:
  // press, move until the tree starts the drag, carry it over the view, release once the view
  // has answered.
  void DragFromToolbox(const char* type, CDesignWindow* window, int x, int y) {
    CToolboxBar* toolbox = Frame().GetToolbox();
    wxTreeCtrl* tree = toolbox->GetTree();
    const wxTreeItemId item = ToolboxItem(toolbox, type);
    ASSERT_TRUE(item.IsOk()) << type;
    tree->EnsureVisible(item);
    wxRect rect;
    ASSERT_TRUE(PumpUntil([&] { return tree->GetBoundingRect(item, rect, true) && rect.y >= 0; }, kRounds));
    const wxPoint from = tree->ClientToScreen(Centre(rect));
    const wxPoint to = OnScreen(window, x, y);

    auto* target = new CountingDropTarget(window);
    window->SetDropTarget(target);
    bool began = false;
    auto noteBegin = [&began](wxTreeEvent& event) {
      began = true;
      event.Skip();
    };
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, noteBegin);
    const int32_t undoSteps = window->GetUIDoc().GetUndoMgr()->GetUndoCount();
    bool released = false;
    auto release = [this, &released] {
      input.Button(false);
      released = true;
    };

    input.MoveTo(from);
    input.Button(true);
    // The tree starts a drag after a few moves with the button down; the drag then runs its own
    // event loop, where the steps carry it on.
    steps.Add([&began] { return began; },
              [&] {
                for (int i = 1; i <= 8; ++i) input.MoveTo(from + (to - from) * i / 8);
              },
              release);
    int nudge = 0;
    steps.Add(
        [&] {
          if (target->positions >= 2) return true;
          input.MoveTo(to + wxPoint(++nudge % 2, 0));
          return false;
        },
        [&] {
          input.MoveTo(to);
          release();
        },
        release);
    for (int i = 1; i <= 6 && !began; ++i) {
      input.MoveTo(from + wxPoint(3 * i, 0));
      PumpUntil([&] { return began; }, 3);
    }

    EXPECT_TRUE(PumpUntil([&] { return steps.Done() && released; }, kRounds)) << type;
    EXPECT_TRUE(PumpUntil([&] { return window->GetUIDoc().GetUndoMgr()->GetUndoCount() > undoSteps; }, kRounds))
        << type << " was not dropped";
    tree->Unbind(wxEVT_TREE_BEGIN_DRAG, noteBegin);
    EXPECT_FALSE(steps.Failed()) << type;
  }
};

TEST_F(DesignerTest, NewProjectAndFormFromTheMenusThenAFormAndAButtonFromTheToolboxCaptionedAndSaved) {
  StartAt({});
  const std::string project = work / "shop.vyprj";
  const std::string form = work / "order.ui";

  choices.push_back({project});
  ChooseMenu(u8"文件", cmd::kNewProject);
  ASSERT_TRUE(PumpUntil([] { return bool(ScriptHost::Program().project); }, kRounds));
  choices.push_back({form});
  ChooseMenu(u8"文件", cmd::kNewUI);
  CDesignWindow* window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = ActiveWindow()) && window->IsShownOnScreen(); }, kRounds));
  EXPECT_EQ(ActiveDoc()->GetFilename().utf8_string(), form);
  CUIDoc& doc = window->GetUIDoc();
  EXPECT_FALSE(doc.GetForm());

  auto* projectTabs = dynamic_cast<wxNotebook*>(Frame().GetAuiManager().GetPane("Project").window);
  ASSERT_TRUE(projectTabs);
  ClickTab(projectTabs, Frame().GetToolbox());
  Shot("1-toolbox");

  DragFromToolbox("Form", window, 30, 30);
  ASSERT_TRUE(doc.GetForm());
  EXPECT_EQ(doc.GetForm()->GetType(), "Form");
  EXPECT_EQ(doc.GetForm()->GetPosition().left, 30);
  // The tab marks the change as soon as the drop made it.
  wxAuiNotebook* documents = Frame().GetNotebook();
  EXPECT_EQ(documents->GetPageText(documents->GetPageIndex(window->GetParent())).utf8_string(), "order.ui*");
  DragFromToolbox("Button", window, 90, 80);
  ASSERT_EQ(doc.GetForm()->GetChildCount(), 1);
  const xobject<VControlBase> button = doc.GetForm()->GetChildAt(0);
  EXPECT_EQ(button->GetType(), "Button");
  Shot("2-dropped");

  // The caption typed into the grid.
  ClickControl(window, button);
  EditCell("Caption");
  input.Key('a', true);
  input.Type("place order");
  input.Key(keysym::kReturn);
  ASSERT_TRUE(PumpUntil([&] { return button->GetPropString("Caption") == "place order"; }, kRounds))
      << button->GetPropString("Caption").c_str();
  EXPECT_TRUE(ActiveDoc()->IsModified());
  Shot("3-captioned");

  ChooseMenu(u8"文件", cmd::kSave);
  ASSERT_TRUE(PumpUntil([&] { return !ActiveDoc()->IsModified(); }, kRounds));
  const std::string saved = ReadWholeFile(form);
  EXPECT_NE(saved.find("Button"), std::string::npos) << saved;
  EXPECT_NE(saved.find("place order"), std::string::npos) << saved;
  xobject<CUIDoc> reread(new CUIDoc(StudioDefinitions()));
  reread->Load(form.c_str());
  ASSERT_TRUE(reread->GetForm());
  ASSERT_EQ(reread->GetForm()->GetChildCount(), 1);
  EXPECT_EQ(reread->GetForm()->GetChildAt(0)->GetPropString("Caption"), "place order");
}

namespace {

// The project tree's item of a file name; an invalid id when none.
wxTreeItemId TreeItem(wxTreeCtrl* tree, const wxTreeItemId& under, const wxString& name) {
  if (!under.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(under, cookie); child.IsOk(); child = tree->GetNextChild(under, cookie)) {
    if (tree->GetItemText(child) == name) return child;
    const wxTreeItemId inner = TreeItem(tree, child, name);
    if (inner.IsOk()) return inner;
  }
  return wxTreeItemId();
}

}  // namespace

TEST_F(RealInputTest, FormsOpenFromTheProjectTreeAndTheGridFollowsTheTabs) {
  const std::string login = CopySample("login.ui"), table = CopySample("table.ui");
  // Only the form would be kept, and the next save would drop the second one.
  const std::string twoForms = work / "two-forms.ui";
  const std::string twoFormsText = "Form\n{\ndrawstyle:form\n}\nForm\n{\ndrawstyle:form\n}\n";
  WriteWholeFile(twoForms, twoFormsText);
  const std::string projectPath = work / "demo.vyprj";
  {
    xobject<CProject> project(new CProject);
    project->SetPath(projectPath.c_str());
    project->AddUIFile(login.c_str());
    project->AddUIFile(table.c_str());
    project->AddUIFile(twoForms.c_str());
    project->Save(projectPath.c_str());
  }
  StartAt({});
  choices.push_back({projectPath});
  ChooseMenu(u8"文件", cmd::kOpenProject);
  wxTreeCtrl* tree = Frame().GetWorkSpace()->GetTree();
  ASSERT_TRUE(PumpUntil([&] { return TreeItem(tree, tree->GetRootItem(), "table.ui").IsOk(); }, kRounds));
  // The folder of the forms opens with a click and the right arrow key.
  const wxTreeItemId folder = tree->GetItemParent(TreeItem(tree, tree->GetRootItem(), "table.ui"));
  wxRect folderRect;
  ASSERT_TRUE(tree->GetBoundingRect(folder, folderRect, true));
  input.Click(tree->ClientToScreen(Centre(folderRect)));
  ASSERT_TRUE(PumpUntil([&] { return tree->GetSelection() == folder; }, kRounds));
  input.Key(keysym::kRight);
  ASSERT_TRUE(PumpUntil([&] { return tree->IsExpanded(folder); }, kRounds));

  // A double click on a file opens it; the grid shows what is clicked in it.
  auto openFromTree = [&](const std::string& path) {
    const wxTreeItemId item = TreeItem(tree, tree->GetRootItem(), wxFileName(path).GetFullName());
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    input.DoubleClick(tree->ClientToScreen(Centre(rect)));
    ASSERT_TRUE(PumpUntil([&] { return ActiveDoc() && ActiveDoc()->GetFilename().utf8_string() == path; }, kRounds))
        << path;
  };
  openFromTree(login);
  if (HasFatalFailure()) return;
  CDesignWindow* loginWindow = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (loginWindow = ActiveWindow()) && loginWindow->IsShownOnScreen(); }, kRounds));
  const xobject<VControlBase> title = loginWindow->GetUIDoc().GetForm()->FindChildByName("lblTitle");
  ClickControl(loginWindow, title);
  openFromTree(table);
  if (HasFatalFailure()) return;
  CDesignWindow* tableWindow = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (tableWindow = ActiveWindow()) && tableWindow->IsShownOnScreen(); }, kRounds));
  EXPECT_FALSE(Frame().GetPropManager()->GetControl()) << "the grid kept the other document's control";
  const xobject<VControlBase> tableControl = tableWindow->GetUIDoc().GetForm()->GetChildAt(0);
  ClickControl(tableWindow, tableControl);
  Shot("4-opened-from-the-tree");

  // Switching the document tabs brings each document's selection back to the grid.
  wxAuiNotebook* documents = Frame().GetNotebook();
  auto shown = [this] { return Frame().GetPropManager()->GetControl().get(); };
  ClickTab(documents, loginWindow->GetParent());
  ASSERT_TRUE(PumpUntil([&] { return shown() == title.get(); }, kRounds));
  ClickTab(documents, tableWindow->GetParent());
  ASSERT_TRUE(PumpUntil([&] { return shown() == tableControl.get(); }, kRounds));
  // An open file is brought forward from the tree too.
  openFromTree(login);
  ASSERT_TRUE(PumpUntil([&] { return shown() == title.get(); }, kRounds));


  // The output pane's tabs.
  COutputBar* output = Frame().GetOutputBar();
  auto* outputTabs = dynamic_cast<wxBookCtrlBase*>(output->GetCompileList()->GetParent());
  auto* paneTabs = dynamic_cast<wxBookCtrlBase*>(output->GetParent());
  ASSERT_TRUE(outputTabs && paneTabs);
  ClickTab(paneTabs, Frame().GetCodeBar());
  ClickTab(paneTabs, output);
  ClickTab(outputTabs, output->GetCompileList());
  ClickTab(outputTabs, output->GetOutputList());

  // The generation button of the toolbar fills the compile list, whose lines can be picked.
  ClickTab(documents, tableWindow->GetParent());
  auto* build = dynamic_cast<wxAuiToolBar*>(Frame().GetAuiManager().GetPane("Build").window);
  ASSERT_TRUE(build);
  input.Click(build->ClientToScreen(Centre(build->GetToolRect(WindowIdOf(cmd::kCompile)))));
  wxListBox* lines = output->GetCompileList();
  ASSERT_TRUE(PumpUntil([&] { return lines->GetCount() >= 2 && lines->IsShownOnScreen(); }, kRounds));
  EXPECT_NE(lines->GetString(0).utf8_string().find("table.ui"), std::string::npos) << lines->GetString(0);
  EXPECT_TRUE(std::filesystem::exists(work / "table.aspx"));
  // The list shows its last line selected; a click at the top of its view picks another.
  const int last = int(lines->GetCount()) - 1;
  ASSERT_EQ(lines->GetSelection(), last);
  input.Click(lines->ClientToScreen(wxPoint(lines->GetClientSize().x / 2, lines->GetCharHeight() / 2 + 2)));
  ASSERT_TRUE(PumpUntil([&] { return lines->GetSelection() != last; }, kRounds));
  EXPECT_GE(lines->GetSelection(), 0);
  Shot("5-compile-list");

  // A file with anything after its form is refused, naming the file and the line.
  const size_t documentCount = Documents().size();
  const wxTreeItemId refused = TreeItem(tree, tree->GetRootItem(), "two-forms.ui");
  wxRect refusedRect;
  ASSERT_TRUE(tree->GetBoundingRect(refused, refusedRect, true));
  input.DoubleClick(tree->ClientToScreen(Centre(refusedRect)));
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }, kRounds)) << "no message";
  EXPECT_EQ(errors, std::vector<std::string>{twoForms + Utf8(u8"(5): Form之后还有其他节点")});
  EXPECT_EQ(Documents().size(), documentCount) << "the file was opened";
  EXPECT_FALSE(Frame().FindOpenDocument(twoForms.c_str()));
  EXPECT_EQ(ReadWholeFile(twoForms), twoFormsText);
}

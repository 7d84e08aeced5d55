// What a designer sees of the main window: its panes at a small size, the
// alignment toolbar, the menus and title that follow the documents.
#include <wx/aui/auibar.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "studio/shell/command_table.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/wx_text.h"

namespace {

// Looks up the window the AUI manager holds for the named pane and casts it to the requested type.
// The cast yields null when the window is of another type, and every caller turns a null result
// into an assertion failure.
template <class Window>
Window* PaneWindow(const char* name) {
  return dynamic_cast<Window*>(StudioApp().GetMainFrame()->GetAuiManager().GetPane(name).window);
}

// The part of a picture a rectangle covers.
wxImage Crop(const wxImage& image, const wxRect& rect) { return image.GetSubImage(rect.Intersect(wxRect(image.GetSize()))); }

// The sizes are compared first, so the memcmp only runs on buffers of equal size. The length
// counts three bytes per pixel and ignores any alpha channel; a 16x16 icon, for example, compares
// 768 bytes.
bool SamePicture(const wxImage& a, const wxImage& b) {
  return a.GetSize() == b.GetSize() && memcmp(a.GetData(), b.GetData(), a.GetWidth() * a.GetHeight() * 3) == 0;
}

}  // namespace

// The frame is un-maximised and resized, and the test waits until it reports exactly 1024x700
// before taking any screenshot, so every picture shows that size.
TEST_F(ShellTest, At1024By700ThePanesStayUsableAndEveryAlignmentToolHasItsOwnIcon) {
  ASSERT_TRUE(Start({CopySample("login.ui")}));
  Frame().Maximize(false);
  Frame().SetSize(1024, 700);
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetSize() == wxSize(1024, 700); }));
  Screenshot(&Frame(), "main_frame_1024x700");

  // The toolbox tab beside the project tab can be clicked.
  auto* projectTabs = PaneWindow<wxNotebook>("Project");
  ASSERT_TRUE(projectTabs);
  const wxImage tabs = Screenshot(projectTabs, "project_tabs_1024x700");
  ASSERT_TRUE(tabs.IsOk());
  bool toolboxTab = false;
  // Probes the top 40 pixels of the notebook in steps of 2 for any point whose hit test names page
  // index 1, the tab beside the project tab. Both loops stop at the first hit.
  for (int x = 0; x < projectTabs->GetSize().x && !toolboxTab; x += 2) {
    for (int y = 0; y < 40 && !toolboxTab; y += 2) toolboxTab = projectTabs->HitTest(wxPoint(x, y)) == 1;
  }
  EXPECT_TRUE(toolboxTab) << "the toolbox tab is cut off at width " << projectTabs->GetSize().x;

  // The output list has room for lines.
  COutputBar* output = Frame().GetOutputBar();
  // Two lines give the list something to draw. The colour count then requires more than 10 pixels
  // close to mid grey, taken as a sign that text was drawn.
  output->AddLines("line one\nline two");
  const wxImage list = Screenshot(output->GetCompileList(), "compile_list_1024x700");
  ASSERT_TRUE(list.IsOk());
  EXPECT_GE(list.GetHeight(), 40);
  EXPECT_GT(CountColour(list, 100, 100, 100, 60), 10) << "no text drawn in the list";

  // Property labels get a readable column.
  wxPropertyGrid* grid = Frame().GetPropertyGrid();
  // A splitter at 90 pixels or more leaves the label column wide enough to read.
  EXPECT_GE(grid->GetSplitterPosition(), 90);

  // Sixteen pictures on the alignment bar, no two alike, each with its tooltip.
  auto* align = PaneWindow<wxAuiToolBar>("Align");
  ASSERT_TRUE(align);
  const wxImage bar = Screenshot(align, "alignment_toolbar_1024x700");
  ASSERT_TRUE(bar.IsOk());
  // Each alignment command needs a tool with a tooltip and no label, so only its picture shows.
  // The tool's rectangle is cropped out of the bar screenshot, and a crop narrower than 16 pixels
  // means the bar clipped it.
  std::vector<wxImage> icons;
  for (int id : kAlignToolbarCommands) {
    wxAuiToolBarItem* tool = align->FindTool(WindowIdOf(id));
    ASSERT_TRUE(tool) << id;
    EXPECT_FALSE(tool->GetShortHelp().empty()) << id;
    EXPECT_TRUE(tool->GetLabel().empty()) << id;
    icons.push_back(Crop(bar, align->GetToolRect(WindowIdOf(id))));
    ASSERT_GE(icons.back().GetWidth(), 16) << id << " is not shown whole";
  }
  // Each pair is compared once because j starts after i, so n icons take n*(n-1)/2 comparisons
  // (120 for 16). Any identical pair fails and names both commands.
  for (size_t i = 0; i < icons.size(); ++i) {
    for (size_t j = i + 1; j < icons.size(); ++j) {
      EXPECT_FALSE(SamePicture(icons[i], icons[j])) << kAlignToolbarCommands[i] << " and " << kAlignToolbarCommands[j];
    }
  }
  // Two tooltips are checked against exact text passed through ToWx, the same conversion the
  // program's narrow strings take.
  EXPECT_EQ(align->FindTool(WindowIdOf(cmd::kAlignRight))->GetShortHelp(), ToWx("使选中的控件右对齐"));
  EXPECT_EQ(align->FindTool(WindowIdOf(cmd::kAlignLeft))->GetShortHelp(), ToWx("左对齐"));
}

// With no document the menu bar has three menus and the title is the bare application name.
// Opening a document adds two menus and appends the file name in brackets to the title. Closing
// every document returns the bar to three menus.
TEST_F(ShellTest, MenusAndTitleFollowTheDocuments) {
  ASSERT_TRUE(Start());
  for (wxDocument* doc : Documents()) ASSERT_TRUE(StudioApp().GetDocManager()->CloseDocument(doc, true));
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetTitle() == "VyStudio"; }));
  // Labels are read with mnemonics stripped and as UTF-8, so they compare with the Utf8 literals.
  // A missing menu bar gives an empty list.
  auto menuTitles = [this] {
    std::vector<std::string> titles;
    wxMenuBar* bar = Frame().GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabelText(i).utf8_string());
    return titles;
  };
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{Utf8(u8"文件"), Utf8(u8"视图"), Utf8(u8"帮助")}));

  const std::string path = CopySample("table.ui");
  ASSERT_TRUE(Frame().OpenDocumentByPath(path.c_str()));
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetTitle().Contains("table.ui"); })) << Frame().GetTitle();
  EXPECT_EQ(Frame().GetTitle(), "VyStudio - [table.ui]");
  EXPECT_EQ(menuTitles(), (std::vector<std::string>{Utf8(u8"文件"), Utf8(u8"编辑"), Utf8(u8"视图"),
                                                     Utf8(u8"窗口"), Utf8(u8"帮助")}));

  // The tab menu offers only the groups the window can make: none for one document.
  std::unique_ptr<wxMenu> tabMenu(Frame().CreateTabContextMenu());
  EXPECT_EQ(tabMenu->GetMenuItemCount(), 0u);
  ASSERT_TRUE(Frame().OpenDocumentByPath(CopySample("login.ui").c_str()));
  tabMenu.reset(Frame().CreateTabContextMenu());
  EXPECT_TRUE(tabMenu->FindItem(WindowIdOf(cmd::kNewVerticalGroup)));
  EXPECT_TRUE(tabMenu->FindItem(WindowIdOf(cmd::kNewHorizontalGroup)));

  for (wxDocument* doc : Documents()) ASSERT_TRUE(StudioApp().GetDocManager()->CloseDocument(doc, true));
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetTitle() == "VyStudio"; }));
  EXPECT_EQ(menuTitles().size(), 3u);
}

// Compiling a form whose output page cannot be written must switch the outer book to the output
// bar and the inner book to the compile list. The test first selects other pages (the code bar,
// the output list) so that the switch is visible.
TEST_F(ShellTest, AGenerationErrorBringsTheCompileListForward) {
  const std::string broken = work / "broken.ui";
  WriteWholeFile(broken, "Form { drawstyle:form Name { Value:f ValueType:string } }");
  ASSERT_TRUE(Start({broken}));
  COutputBar* output = Frame().GetOutputBar();
  auto* outer = wxDynamicCast(output->GetParent(), wxBookCtrlBase);
  ASSERT_TRUE(outer);
  outer->SetSelection(outer->FindPage(Frame().GetCodeBar()));
  auto* inner = wxDynamicCast(output->GetCompileList()->GetParent(), wxBookCtrlBase);
  inner->SetSelection(inner->FindPage(output->GetOutputList()));
  // The page cannot be written where a folder of its name stands.
  std::filesystem::create_directories(work / "broken.aspx");
  // Compile is issued only after the document has become the active one.
  ASSERT_TRUE(PumpUntil([this] { return Frame().GetActiveStudioDoc() != nullptr; }));
  ASSERT_TRUE(Frame().RunCommand(cmd::kCompile));
  ASSERT_GT(output->GetCompileList()->GetCount(), 0u);
  EXPECT_EQ(outer->GetCurrentPage(), output);
  EXPECT_EQ(inner->GetCurrentPage(), output->GetCompileList());
}

namespace {

// Every window under the frame that does not take input, by class and id.
void CollectDisabled(wxWindow* window, std::vector<std::string>& disabled) {
  // IsThisEnabled reports the window's own state, not one inherited from a disabled parent. A
  // child is therefore listed only if it was disabled itself, and each entry is the class name, a
  // space and the id.
  if (!window->IsThisEnabled()) {
    disabled.push_back(wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " " +
                       std::to_string(window->GetId()));
  }
  for (wxWindow* child : window->GetChildren()) CollectDisabled(child, disabled);
}

}  // namespace

// Opens a form and creates a project at the queued path, then checks that updating the UI leaves
// only the code editor disabled.
TEST_F(ShellTest, UpdatingTheCommandsLeavesEveryPaneEnabled) {
  const std::string project = work / "p.vyprj";
  choices.push_back({project});
  ASSERT_TRUE(Start({CopySample("login.ui")}));
  ASSERT_TRUE(Frame().RunCommand(cmd::kNewProject));
  for (int round = 0; round < 3; ++round) {
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // A condition that never holds makes PumpUntil simply pump events up to its limit of 3. The
    // false result is ignored, and three rounds give every update handler a chance to run.
    PumpUntil([] { return false; }, 3);
  }
  std::vector<std::string> disabled;
  CollectDisabled(&Frame(), disabled);
  // Only the code editor waits, disabled, for a code property to edit.
  const std::string editor = "wxStyledTextCtrl " + std::to_string(CCodeBar::kEditorId);
  EXPECT_EQ(disabled, std::vector<std::string>{editor});
  // The commands themselves still follow their rules.
  EXPECT_TRUE(Frame().IsCommandEnabled(cmd::kNewUI));
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kSaveProject));
  EXPECT_FALSE(Frame().IsCommandEnabled(cmd::kClean));
}

// Every tool on the three bars must carry a tooltip without '&', since an accelerator marker would
// show literally. Four tooltips are then checked for their exact text.
TEST_F(ShellTest, EveryToolbarButtonHasATooltip) {
  ASSERT_TRUE(Start());
  for (const char* name : {"Standard", "Build", "Align"}) {
    auto* bar = PaneWindow<wxAuiToolBar>(name);
    ASSERT_TRUE(bar) << name;
    ASSERT_GT(bar->GetToolCount(), 0u) << name;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
      const wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
      EXPECT_FALSE(tool->GetShortHelp().empty()) << name << " tool " << CommandOf(tool->GetId());
      EXPECT_FALSE(tool->GetShortHelp().Contains("&")) << tool->GetShortHelp();
    }
  }
  auto tip = [](const char* bar, int id) {
    return PaneWindow<wxAuiToolBar>(bar)->FindTool(WindowIdOf(id))->GetShortHelp().utf8_string();
  };
  EXPECT_EQ(tip("Build", cmd::kCompile), Utf8(u8"编译当前文档"));
  EXPECT_EQ(tip("Build", cmd::kStartServer), Utf8(u8"启动WebServer"));
  EXPECT_EQ(tip("Standard", cmd::kOpen), "Open...");
  EXPECT_EQ(tip("Standard", cmd::kSaveAll), Utf8(u8"全部保存"));
}

/*
 * Builds and runs the studio's main frame: menus, three toolbars, a status bar with key
 * indicators, and docked panes (project and toolbox, output and code, the property grid) laid out
 * by an AUI manager around the document notebook. Menu, toolbar and accelerator ids are bound one
 * by one to OnUpdateCommand and OnCommand. Both decide through CommandEnabled, so a command runs
 * only when its update would enable it. Project and UI-file commands work on the script host's
 * project and the workspace pane, while documents open, save and close through the wx document
 * manager. Layout, theme and the open-document list are written to settings on close.
 */
#include "studio/shell/main_frame.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/choicdlg.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "studio/model/estring.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/shell/about_dialog.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/command_table.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/studio_prompts.h"
#include "studio/shell/toolbox_pane.h"
#include "studio/shell/workspace_pane.h"
#include "studio/shell/wx_text.h"

namespace {

// Pane windows keep their numbers, lowered as command ids are.
constexpr int kProjectPaneId = 32791 - kWindowIdOffset;
constexpr int kToolboxPaneId = 32864 - kWindowIdOffset;
constexpr int kOutputPaneId = 32803 - kWindowIdOffset;
constexpr int kCodePaneId = 103;
constexpr int kPropertyPaneId = 32847 - kWindowIdOffset;

// The label comes from the command table, with any accelerator appended after a tab; an id missing
// from the table gives an empty label.
wxString MenuText(int id) {
  const StudioCommand* command = FindCommand(id);
  wxString text = command ? ToWx(command->text) : wxString();
  if (command && *command->accelerator) text << "\t" << command->accelerator;
  return text;
}

// Command ids become window ids through WindowIdOf on every append; the handlers turn them back
// with CommandOf.
void AppendCommand(wxMenu* menu, int id) { menu->Append(WindowIdOf(id), MenuText(id)); }

// MFC's filters end in "||"; wxWidgets' do not.
wxString DialogFilter(const char* filter) {
  // Example: "a|*.x||" loses both trailing bars and becomes "a|*.x".
  wxString text = ToWx(filter);
  while (text.EndsWith("|")) text.RemoveLast();
  return text;
}

bool ProjectOpen() { return bool(ScriptHost::Program().project); }

// May be null; each server command checks for that.
vyws* Server() { return ScriptHost::Program().GetServer(); }

// Paths are matched ignoring case, so two spellings that differ only in case count as one
// document.
bool SameAsciiPath(const wxString& a, const wxString& b) { return a.IsSameAs(b, false); }

// The text field being edited: a property cell's editor, the code pane, any text or combo box;
// null when the focus is elsewhere.
wxTextEntryBase* FocusedTextField() { return dynamic_cast<wxTextEntryBase*>(wxWindow::FindFocus()); }

// A toolbar button's tooltip: its own text where it has one, else its menu text.
wxString ToolTip(int id) {
  // An unknown id gives no tooltip. A null tooltip falls back to the menu text, and
  // wxStripMenuCodes removes mnemonics and the accelerator part.
  const StudioCommand* command = FindCommand(id);
  if (!command) return wxString();
  return wxStripMenuCodes(ToWx(command->tooltip ? command->tooltip : command->text));
}

// Stock art at 16 x 16, so every stock toolbar bitmap has the same size.
wxBitmap ToolBitmap(const wxArtID& art) { return wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)); }

// Drawn by vy_command_icons into "Icons" beside the program, on magenta as the mask.
wxBitmap CommandIcon(int id) {
  // The file is named after the raw command id, not the window id. The PNG handler is registered
  // on first use, and a missing or unreadable file gives the stock missing-image picture.
  const wxString path = ToWx(GetAppDirectory()) + wxString::Format("Icons/%d.png", id);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG)) return ToolBitmap(wxART_MISSING_IMAGE);
  image.SetMaskColour(255, 0, 255);
  return wxBitmap(image);
}

// The commands the frame takes menu and update events for.
std::vector<int> FrameCommands() {
  // Built from the command-table range kCustomize..kOnlineManual, every theme id and a fixed list
  // of shared commands.
  std::vector<int> ids;
  // The studio's own commands: those no other window takes are disabled here, as the framework does.
  for (const StudioCommand& command : CommandTable()) {
    if (command.id >= cmd::kCustomize && command.id <= cmd::kOnlineManual) ids.push_back(command.id);
  }
  for (const StudioTheme& theme : ThemeTable()) ids.push_back(theme.id);
  for (int id : {cmd::kNew, cmd::kNextPane, cmd::kPreviousPane, cmd::kAbout, cmd::kCopy, cmd::kCut, cmd::kPaste,
                 cmd::kViewToolbar, cmd::kViewStatusBar}) {
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// The alignment bar's buttons in order; kLockControls is the only check tool among them.
const int kAlignToolbarCommands[16] = {
    cmd::kAlignLeft,   cmd::kAlignRight,     cmd::kAlignTop,       cmd::kAlignBottom,  cmd::kAlignCentersHorizontal,
    cmd::kAlignCentersVertical, cmd::kSpaceHorizontal, cmd::kSpaceVertical, cmd::kSameWidth, cmd::kSameHeight,
    cmd::kSameSize,    cmd::kOrderForward,   cmd::kOrderBack,      cmd::kOrderFirst,   cmd::kOrderLast,
    cmd::kLockControls};

CMainFrame::CMainFrame(wxDocManager* docs) : CMainFrameBase(docs, nullptr, wxID_ANY, "VyStudio") {}

// The AUI manager is detached from the frame before the frame's children are destroyed.
CMainFrame::~CMainFrame() { aui_.UnInit(); }

bool CMainFrame::CreateWindows() {
  // The studio gives its own window menu.
  SetWindowMenu(nullptr);
  // The manager is attached before any toolbar or pane is added, since AddPane goes through it.
  aui_.SetManagedWindow(this);
  CreateMenus();
  CreateToolbars();
  CreateStatusBar(4);
  // Field 0 stretches; fields 1 to 3 are 40 pixels each for the key indicators UpdateKeyIndicators
  // writes.
  const int widths[] = {-1, 40, 40, 40};
  SetStatusWidths(4, widths);
  CreatePanes();
  // Small enough for a 1024 x 768 screen, large enough that no pane's minimum hides it.
  SetMinSize(wxSize(800, 560));
  SetAccelerators();

  // Each command by its own id: a range would also take the update events of every window whose
  // id falls inside it (the panes' do) and disable it as an unhandled command.
  for (int id : FrameCommands()) {
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, WindowIdOf(id));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, WindowIdOf(id));
  }
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
  // Key lights and title are polled on every idle; Skip lets other idle handlers run too.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    UpdateKeyIndicators();
    UpdateTitle();
    event.Skip();
  });
  if (wxAuiNotebook* notebook = GetNotebook()) {
    // A right click on a tab first selects that tab, so a group command splits it off; the menu
    // shows only if at least one group command is enabled.
    notebook->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_UP, [this](wxAuiNotebookEvent& event) {
      if (event.GetSelection() != wxNOT_FOUND) GetNotebook()->SetSelection(event.GetSelection());
      std::unique_ptr<wxMenu> menu(CreateTabContextMenu());
      if (menu->GetMenuItemCount() > 0) PopupMenu(menu.get());
    });
  }
  UpdateKeyIndicators();

  wxConfigBase& settings = StudioApp().GetSettings();
  wxString layout;
  // The saved layout is loaded without updating; one Update at the end applies it together with
  // the theme.
  if (settings.Read("Layout", &layout)) aui_.LoadPerspective(layout, false);
  // A stored 0 and a missing entry both pass 0, which SelectTheme reads as the default theme.
  SelectTheme(settings.ReadLong("Theme", 0) ? settings.ReadLong("Theme", 0) : 0);
  aui_.Update();
  return true;
}

void CMainFrame::CreateMenus() { SetMenuBar(MakeMenuBar(false)); }

// With document true, the bar gets Edit and Window menus and the save and print items; with it
// false, only File, View and Help. The recent-files submenu is given to the document manager's
// file history, and recentMenu receives it when given.
wxMenuBar* CMainFrame::MakeMenuBar(bool document, wxMenu** recentMenu) {
  wxDocManager* docs = GetDocumentManager();
  auto* file = new wxMenu;
  for (int id : {cmd::kNewProject, cmd::kOpenProject, cmd::kSaveProject, cmd::kCloseProject}) AppendCommand(file, id);
  file->AppendSeparator();
  AppendCommand(file, cmd::kNewUI);
  AppendCommand(file, cmd::kAddExistingUI);
  file->AppendSeparator();
  AppendCommand(file, cmd::kNew);
  AppendCommand(file, cmd::kOpen);
  if (document) {
    for (int id : {cmd::kClose, cmd::kSave, cmd::kSaveAs, cmd::kSaveAll}) AppendCommand(file, id);
    file->AppendSeparator();
    for (int id : {cmd::kPrint, cmd::kPrintPreview}) AppendCommand(file, id);
  } else {
    AppendCommand(file, cmd::kClose);
  }
  AppendCommand(file, cmd::kPrintSetup);
  file->AppendSeparator();
  auto* recent = new wxMenu;
  file->AppendSubMenu(recent, "Recent Files");
  docs->FileHistoryUseMenu(recent);
  docs->FileHistoryAddFilesToMenu(recent);
  if (recentMenu) *recentMenu = recent;
  file->AppendSeparator();
  AppendCommand(file, cmd::kExit);

  auto* view = new wxMenu;
  view->AppendCheckItem(WindowIdOf(cmd::kViewToolbar), MenuText(cmd::kViewToolbar));
  view->AppendCheckItem(WindowIdOf(cmd::kViewStatusBar), MenuText(cmd::kViewStatusBar));
  auto* themes = new wxMenu;
  for (const StudioTheme& theme : ThemeTable()) themes->AppendRadioItem(WindowIdOf(theme.id), ToWx(theme.text));
  view->AppendSubMenu(themes, ToWx("应用程序外观(&A)"));

  auto* help = new wxMenu;
  AppendCommand(help, cmd::kAbout);
  AppendCommand(help, cmd::kOnlineManual);

  auto* bar = new wxMenuBar;
  bar->Append(file, ToWx("文件(&F)"));
  if (document) {
    auto* edit = new wxMenu;
    for (int id : {cmd::kUndo, cmd::kCut, cmd::kCopy, cmd::kPaste}) AppendCommand(edit, id);
    bar->Append(edit, ToWx("编辑(&E)"));
  }
  bar->Append(view, ToWx("视图(&V)"));
  if (document) {
    auto* window = new wxMenu;
    for (int id : {cmd::kWindows, cmd::kNewVerticalGroup, cmd::kNewHorizontalGroup}) AppendCommand(window, id);
    bar->Append(window, ToWx("窗口(&W)"));
  }
  bar->Append(help, ToWx("帮助(&H)"));
  return bar;
}

// Items are offered through IsCommandEnabled, so they follow the same rule as the Window menu:
// more than one page open.
wxMenu* CMainFrame::CreateTabContextMenu() {
  auto* menu = new wxMenu;
  // Only the groups this window can make are offered; pages do not move between groups here.
  if (IsCommandEnabled(cmd::kNewHorizontalGroup)) AppendCommand(menu, cmd::kNewHorizontalGroup);
  if (IsCommandEnabled(cmd::kNewVerticalGroup)) AppendCommand(menu, cmd::kNewVerticalGroup);
  return menu;
}

// Called on every idle; the title is set only when it differs.
void CMainFrame::UpdateTitle() {
  CVyStudioDoc* doc = GetActiveStudioDoc();
  const wxString title = doc ? "VyStudio - [" + doc->GetUserReadableName() + "]" : wxString("VyStudio");
  if (GetTitle() != title) SetTitle(title);
}

void CMainFrame::CreateToolbars() {
  const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT;
  auto* standard = new wxAuiToolBar(this, 128, wxDefaultPosition, wxDefaultSize, style);
  const std::pair<int, wxArtID> standardTools[] = {
      {cmd::kNew, wxART_NEW},   {cmd::kOpen, wxART_FILE_OPEN}, {cmd::kSave, wxART_FILE_SAVE},
      {cmd::kSaveAll, wxART_FILE_SAVE_AS}, {cmd::kCut, wxART_CUT}, {cmd::kCopy, wxART_COPY},
      {cmd::kPaste, wxART_PASTE}, {cmd::kPrint, wxART_PRINT},       {cmd::kAbout, wxART_HELP}};
  for (const auto& [id, art] : standardTools) {
    // The label is the menu text with its accelerator part cut off.
    standard->AddTool(WindowIdOf(id), MenuText(id).BeforeFirst('\t'), ToolBitmap(art), ToolTip(id));
  }
  standard->Realize();

  // Pictures only, as the alignment bar is long; each command names itself in its tooltip.
  auto* align = new wxAuiToolBar(this, 104, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
  for (int id : kAlignToolbarCommands) {
    const wxString tip = ToolTip(id);
    wxAuiToolBarItem* tool = align->AddTool(WindowIdOf(id), wxString(), CommandIcon(id), tip,
                                            id == cmd::kLockControls ? wxITEM_CHECK : wxITEM_NORMAL);
    tool->SetLongHelp(tip);
  }
  align->Realize();

  auto* build = new wxAuiToolBar(this, 105, wxDefaultPosition, wxDefaultSize, style);
  const std::pair<int, wxArtID> buildTools[] = {
      {cmd::kCompile, wxART_EXECUTABLE_FILE}, {cmd::kCompileAll, wxART_REPORT_VIEW}, {cmd::kClean, wxART_DELETE},
      {cmd::kStartServer, wxART_GO_FORWARD},  {cmd::kStopServer, wxART_CROSS_MARK},  {cmd::kRestartServer, wxART_REDO}};
  for (const auto& [id, art] : buildTools) {
    build->AddTool(WindowIdOf(id), MenuText(id).BeforeFirst('\t'), ToolBitmap(art), ToolTip(id));
  }
  build->Realize();

  // Left to right: Standard, the generation bar, the alignment bar.
  aui_.AddPane(standard, wxAuiPaneInfo().Name("Standard").Caption("Standard").ToolbarPane().Top().Row(0).Position(0));
  aui_.AddPane(build, wxAuiPaneInfo().Name("Build").Caption(ToWx("生成")).ToolbarPane().Top().Row(0).Position(1));
  aui_.AddPane(align, wxAuiPaneInfo().Name("Align").Caption(ToWx("对齐")).ToolbarPane().Top().Row(0).Position(2));
}

void CMainFrame::CreatePanes() {
  // The document area is the centre pane; every other pane docks around it.
  aui_.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("Documents").CenterPane().PaneBorder(false));

  auto* projectTabs = new wxNotebook(this, kProjectPaneId);
  workspace_ = new CWorkSpaceBar(projectTabs, wxID_ANY);
  projectTabs->AddPage(workspace_, ToWx("项目"));
  toolbox_ = new CToolboxBar(projectTabs, kToolboxPaneId, StudioDefinitions(), ControlDefinitions::DefaultFolder());
  projectTabs->AddPage(toolbox_, ToWx("工具箱"));
  aui_.AddPane(projectTabs,
               wxAuiPaneInfo().Name("Project").Caption(ToWx("项目")).Left().BestSize(220, 300).MinSize(180, 150));

  auto* outputTabs = new wxNotebook(this, kOutputPaneId);
  output_ = new COutputBar(outputTabs, wxID_ANY);
  // The code bar shares the "Output" pane with the output bar, which is why the design window
  // shows that pane to open code.
  code_ = new CCodeBar(outputTabs, kCodePaneId);
  outputTabs->AddPage(output_, "Output");
  outputTabs->AddPage(code_, ToWx("代码"));
  aui_.AddPane(outputTabs, wxAuiPaneInfo().Name("Output").Caption("Output").Bottom().BestSize(400, 180).MinSize(200, 160));

  properties_ = new wxPropertyGrid(this, kPropertyPaneId, wxDefaultPosition, wxDefaultSize,
                                   wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER | wxPG_DESCRIPTION);
  // The property manager is made last, since it takes the grid, the code bar and the output bar.
  props_ = new CUIPropMgr(properties_, code_, output_);
  aui_.AddPane(properties_,
               wxAuiPaneInfo().Name("Properties").Caption(ToWx("属性")).Right().BestSize(260, 300).MinSize(220, 150));
}

// Every command with an accelerator string is parsed; strings wx cannot parse are dropped
// silently.
void CMainFrame::SetAccelerators() {
  std::vector<wxAcceleratorEntry> entries;
  for (const StudioCommand& command : CommandTable()) {
    if (!*command.accelerator) continue;
    wxAcceleratorEntry entry;
    if (entry.FromString(command.accelerator)) {
      // FromString sets only flags and key, so the entry is rebuilt with the command's window id.
      entry.Set(entry.GetFlags(), entry.GetKeyCode(), command.windowId);
      entries.push_back(entry);
    }
  }
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

// handled is set false only for ids this switch does not know, so callers can tell disabled from
// not handled here.
bool CMainFrame::CommandEnabled(int id, bool& handled) {
  handled = true;
  switch (id) {
    case cmd::kNewProject:
    case cmd::kOpenProject:
    case cmd::kSaveAll:
    case cmd::kOnlineManual:
    case cmd::kWindows:
    case cmd::kAbout:
    case cmd::kViewToolbar:
    case cmd::kViewStatusBar:
      return true;
    case cmd::kNewUI:
    case cmd::kAddExistingUI:
    case cmd::kCompileAll:
    case cmd::kNew:
      return ProjectOpen();
    case cmd::kCompile:
      return GetActiveStudioDoc() != nullptr;
    // Start is enabled with no server object or a nonzero status; stop and restart only with a
    // server at status 0, so the two sets never overlap.
    case cmd::kStartServer:
      return !Server() || Server()->GetStatus() != 0;
    case cmd::kStopServer:
    case cmd::kRestartServer:
      return Server() && Server()->GetStatus() == 0;
    case cmd::kNewVerticalGroup:
    // Splitting needs at least two pages, one to stay and one to move.
    case cmd::kNewHorizontalGroup: {
      wxAuiNotebook* notebook = GetNotebook();
      return notebook && notebook->GetPageCount() > 1;
    }
    case cmd::kCopy:
    case cmd::kCut:
    case cmd::kPaste: {
      // A text field with the focus takes them; the design view takes them while it has the focus.
      wxTextEntryBase* field = FocusedTextField();
      // With no focused text field, copy, cut and paste are disabled here.
      if (!field) return false;
      if (id == cmd::kCopy) return field->CanCopy();
      return id == cmd::kCut ? field->CanCut() : field->CanPaste();
    }
    default:
      if (id >= cmd::kThemeFirst && id <= cmd::kThemeLast) return true;
      handled = false;
      return false;
  }
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int id = CommandOf(event.GetId());
  bool handled = false;
  const bool enabled = CommandEnabled(id, handled);
  if (!handled) {
    // A command nothing handles is disabled, as the framework does.
    event.Enable(false);
    return;
  }
  event.Enable(enabled);
  // Check marks follow the status bar's visibility, the Standard toolbar's visibility and the
  // current theme, with exactly one theme checked.
  if (id == cmd::kViewStatusBar) event.Check(GetStatusBar() && GetStatusBar()->IsShown());
  if (id == cmd::kViewToolbar) event.Check(aui_.GetPane("Standard").IsShown());
  if (id >= cmd::kThemeFirst && id <= cmd::kThemeLast) event.Check(id == theme_);
}

// A synthetic update event goes through the frame's normal handling, so whatever handler takes the
// id answers; an event no handler enabled counts as disabled.
bool CMainFrame::IsCommandEnabled(int id) {
  wxUpdateUIEvent event(WindowIdOf(id));
  event.SetEventObject(this);
  ProcessWindowEvent(event);
  return event.GetSetEnabled() && event.GetEnabled();
}

// Returns false when the command is disabled or when no handler processed the menu event.
bool CMainFrame::RunCommand(int id) {
  if (!IsCommandEnabled(id)) return false;
  wxCommandEvent event(wxEVT_MENU, WindowIdOf(id));
  event.SetEventObject(this);
  return ProcessWindowEvent(event);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  const int id = CommandOf(event.GetId());
  bool handled = false;
  // The enabled state is checked again, so an accelerator or stale toolbar click for a disabled
  // command does nothing.
  if (!CommandEnabled(id, handled) || !handled) return;
  ScriptHost& host = ScriptHost::Program();
  switch (id) {
    case cmd::kNewProject: NewProject(); break;
    case cmd::kOpenProject: OpenProject(); break;
    case cmd::kNewUI: NewUIFile(); break;
    case cmd::kAddExistingUI: AddExistingUIFiles(); break;
    case cmd::kCompileAll: CompileAll(); break;
    case cmd::kCompile: CompileActiveDocument(); break;
    // Start and restart do nothing without a server object; stop goes through the host.
    case cmd::kStartServer:
      if (host.GetServer()) host.GetServer()->Start();
      break;
    case cmd::kStopServer: host.StopWebServer(); break;
    case cmd::kRestartServer:
      if (host.GetServer()) host.GetServer()->ClearCache();
      break;
    case cmd::kSaveAll: SaveAll(); break;
    case cmd::kOnlineManual: OnlineManual(); break;
    case cmd::kNew: break;  // new UI files are made with "新建界面"
    case cmd::kAbout: {
      CAboutDlg about(this);
      about.ShowModal();
      break;
    }
    case cmd::kCopy:
    case cmd::kCut:
    case cmd::kPaste: ForwardToTextField(id); break;
    // SendSizeEvent lays the frame out again, so the client area grows or shrinks with the bar.
    case cmd::kViewStatusBar: GetStatusBar()->Show(!GetStatusBar()->IsShown()); SendSizeEvent(); break;
    case cmd::kViewToolbar:
      aui_.GetPane("Standard").Show(!aui_.GetPane("Standard").IsShown());
      aui_.Update();
      break;
    case cmd::kWindows: {
      wxArrayString names;
      std::vector<wxDocument*> documents;
      // documents runs parallel to names index for index, so the chosen index picks its document;
      // a cancelled dialog gives -1.
      for (wxDocument* doc : GetDocumentManager()->GetDocumentsVector()) {
        names.Add(doc->GetUserReadableName());
        documents.push_back(doc);
      }
      const int chosen = wxGetSingleChoiceIndex(ToWx("窗口"), "Windows", names, this);
      if (chosen >= 0 && documents[chosen]->GetFirstView()) documents[chosen]->GetFirstView()->GetFrame()->Raise();
      break;
    }
    case cmd::kNewVerticalGroup:
    case cmd::kNewHorizontalGroup: {
      wxAuiNotebook* notebook = GetNotebook();
      // Splits the selected page into a new group, to the right or below.
      notebook->Split(notebook->GetSelection(), id == cmd::kNewVerticalGroup ? wxRIGHT : wxBOTTOM);
      break;
    }
    default:
      if (id >= cmd::kThemeFirst && id <= cmd::kThemeLast) SelectTheme(id);
      break;
  }
}

// Acts on whichever text field has the focus when the command runs; with none, nothing happens.
void CMainFrame::ForwardToTextField(int id) {
  wxTextEntryBase* field = FocusedTextField();
  if (!field) return;
  if (id == cmd::kCopy) field->Copy();
  if (id == cmd::kCut) field->Cut();
  if (id == cmd::kPaste) field->Paste();
}

// Id 0 picks the entry whose theme is kDefaultTheme, and the last match in the table wins; an
// unknown id changes nothing. The choice is saved at once. Dark themes give the dock background
// and sashes a fixed dark grey, the others the system 3D face colour.
void CMainFrame::SelectTheme(int id) {
  const StudioTheme* chosen = nullptr;
  for (const StudioTheme& theme : ThemeTable()) {
    if (theme.id == id || (id == 0 && theme.theme == kDefaultTheme)) chosen = &theme;
  }
  if (!chosen) return;
  theme_ = chosen->id;
  StudioApp().GetSettings().Write("Theme", theme_);
  wxAuiDockArt* art = aui_.GetArtProvider();
  const wxColour background = chosen->dark ? wxColour(45, 45, 48) : wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
  art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, background);
  art->SetColour(wxAUI_DOCKART_SASH_COLOUR, background);
  aui_.Update();
}

void CMainFrame::NewProject() {
  // The file is chosen before any document closes, so cancelling the dialog leaves everything
  // open; declining a save question also cancels the new project.
  const wxArrayString paths = Prompts().chooseFiles(this, DialogFilter(kProjectFilter), "vyprj", true, false);
  if (paths.empty()) return;
  // Open documents go with the old project; modified ones are asked about first.
  if (!CloseAllDocuments()) return;
  workspace_->NewProject(FromWx(paths[0]));
}

void CMainFrame::OpenProject() {
  // Unlike NewProject, open documents are not closed first.
  const wxArrayString paths = Prompts().chooseFiles(this, DialogFilter(kProjectFilter), "vyprj", false, false);
  if (paths.empty()) return;
  workspace_->OpenProject(FromWx(paths[0]));
}

void CMainFrame::NewUIFile() {
  const wxArrayString paths = Prompts().chooseFiles(this, DialogFilter(kUIFilter), "ui", true, false);
  if (paths.empty()) return;
  const sstring path = FromWx(paths[0]);
  // "wb" creates the chosen file, or empties it to zero bytes; if it cannot be opened, nothing is
  // added or opened.
  wxFFile file(paths[0], "wb");
  if (!file.IsOpened()) return;
  file.Close();
  AddUIFileToProject(path);
  OpenDocumentByPath(path);
}

void CMainFrame::AddExistingUIFiles() {
  const wxArrayString paths = Prompts().chooseFiles(this, DialogFilter(kUIFilter), "ui", false, true);
  // The command is enabled only while a project is open, so the project is dereferenced without a
  // check.
  CProject& project = *ScriptHost::Program().project;
  for (const wxString& chosen : paths) {
    const sstring path = FromWx(chosen);
    // Skips files already in the project and any without a ".ui" extension, case ignored; e.g.
    // "a.UI" is added, while a bare "ui" with no dot is skipped by the Contains check.
    if (project.Contains(path) || !chosen.AfterLast('.').IsSameAs("ui", false) || !chosen.Contains(".")) continue;
    AddUIFileToProject(path);
  }
}

void CMainFrame::AddUIFileToProject(const sstring& path) {
  CProject& project = *ScriptHost::Program().project;
  project.AddUIFile(path);
  try {
    // The project file is saved after each addition; a save error is shown, but the workspace tree
    // still gets the item, relative to the project's folder.
    project.Save(project.GetPath());
  } catch (const EString& error) {
    ShowStudioError(ToWx(error.GetMessage()));
  }
  workspace_->AddFileItem(PathRelativeToFolderOf(project.GetPath(), path));
}

void CMainFrame::FlushCodePane() {
  // Does nothing before the property manager exists.
  if (props_) props_->FlushCodePane(false);
}

CVyStudioDoc* CMainFrame::GetActiveStudioDoc() const {
  // Null unless the active child is a CChildFrame showing a CVyStudioDoc.
  wxAuiMDIChildFrame* child = GetActiveChild();
  auto* frame = wxDynamicCast(child, CChildFrame);
  return frame ? wxDynamicCast(frame->GetDocument(), CVyStudioDoc) : nullptr;
}

void CMainFrame::CompileActiveDocument() {
  CVyStudioDoc* doc = GetActiveStudioDoc();
  if (!doc) return;
  FlushCodePane();
  GenerateDocumentCommand(ScriptHost::Program(), *doc->GetUIDoc(), *output_);
}

void CMainFrame::CompileAll() {
  // Code-pane edits reach their property before anything is generated.
  FlushCodePane();
  GenerateProjectCommand(ScriptHost::Program(), *ScriptHost::Program().project, StudioDefinitions(), *output_);
}

void CMainFrame::SaveAll() {
  FlushCodePane();
  for (wxDocument* document : GetDocumentManager()->GetDocumentsVector()) {
    auto* doc = wxDynamicCast(document, CVyStudioDoc);
    if (!doc) continue;
    // A document never saved or without a file name goes through Save, which can ask for a name;
    // the rest are written straight to their file, even when unmodified.
    if (!doc->GetDocumentSaved() || doc->GetFilename().empty()) {
      doc->Save();
      continue;
    }
    try {
      doc->WriteTo(doc->GetFilename());
      doc->Modify(false);
    } catch (const EString& error) {
      // One document that cannot be saved does not keep the others from saving.
      ShowStudioError(ToWx(error.GetMessage()));
    }
  }
}

void CMainFrame::OnlineManual() { wxLaunchDefaultBrowser(ToWx(kOnlineManualAddress)); }

CVyStudioDoc* CMainFrame::FindOpenDocument(const sstring& path) const {
  const wxString wanted = ToWx(path);
  for (wxDocument* document : GetDocumentManager()->GetDocumentsVector()) {
    // The first document matching by file name, case ignored; null when it is not a CVyStudioDoc.
    if (SameAsciiPath(document->GetFilename(), wanted)) return wxDynamicCast(document, CVyStudioDoc);
  }
  return nullptr;
}

CVyStudioDoc* CMainFrame::OpenDocumentByPath(const sstring& path, bool addToRecent) {
  // An already open document is activated and returned instead of opening a second copy.
  if (CVyStudioDoc* open = FindOpenDocument(path)) {
    if (open->GetFirstView()) open->GetFirstView()->Activate(true);
    return open;
  }
  wxDocManager* docs = GetDocumentManager();
  if (docs->GetTemplates().empty()) return nullptr;
  auto* docTemplate = static_cast<wxDocTemplate*>(docs->GetTemplates().front());
  const wxString name = ToWx(path);
  // The first template makes the document silently; if loading fails, its views are deleted and
  // null is returned.
  wxDocument* document = docTemplate->CreateDocument(name, wxDOC_SILENT);
  if (!document) return nullptr;
  if (!document->OnOpenDocument(name)) {
    document->DeleteAllViews();
    return nullptr;
  }
  // Marked as having a file, so a later Save writes to it instead of asking for a name.
  document->SetDocumentSaved(true);
  if (addToRecent) docs->AddFileToHistory(name);
  return wxDynamicCast(document, CVyStudioDoc);
}

bool CMainFrame::RestoreOpenDocuments() {
  wxConfigBase& settings = StudioApp().GetSettings();
  const long count = settings.ReadLong("OpenDocuments/Count", 0);
  bool opened = false;
  // Reads Document0..Document(Count-1) as SaveState wrote them; missing or empty entries and files
  // that fail to open are skipped, and the result says whether at least one opened.
  for (long i = 0; i < count; ++i) {
    wxString path;
    if (!settings.Read(wxString::Format("OpenDocuments/Document%ld", i), &path) || path.empty()) continue;
    if (OpenDocumentByPath(FromWx(path))) opened = true;
  }
  return opened;
}

void CMainFrame::SaveState() {
  wxConfigBase& settings = StudioApp().GetSettings();
  // The group is deleted first, so entries from a longer earlier list do not linger.
  settings.DeleteGroup("OpenDocuments");
  long count = 0;
  for (wxDocument* document : GetDocumentManager()->GetDocumentsVector()) {
    // Only documents already saved with a file name are listed, numbered without gaps.
    if (!document->GetDocumentSaved() || document->GetFilename().empty()) continue;
    settings.Write(wxString::Format("OpenDocuments/Document%ld", count++), document->GetFilename());
  }
  settings.Write("OpenDocuments/Count", count);
  settings.Write("Layout", aui_.SavePerspective());
}

void CMainFrame::UpdateKeyIndicators() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  const std::pair<wxKeyCode, const char*> keys[] = {{WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}};
  // Fields 1, 2 and 3 show CAP, NUM and SCRL while that key's state is on and stay blank
  // otherwise; text is set only when it changes.
  int field = 1;
  for (const auto& [key, text] : keys) {
    const wxString shown = wxGetKeyState(key) ? wxString(text) : wxString();
    if (bar->GetStatusText(field) != shown) bar->SetStatusText(shown, field);
    ++field;
  }
}

bool CMainFrame::CloseAllDocuments() {
  wxDocManager* docs = GetDocumentManager();
  // A drag in any view ends before the first question takes the mouse.
  for (wxDocument* document : docs->GetDocumentsVector()) {
    if (auto* doc = wxDynamicCast(document, CVyStudioDoc)) doc->EndGestures();
  }
  for (wxDocument* document : docs->GetDocumentsVector()) {
    auto* doc = wxDynamicCast(document, CVyStudioDoc);
    if (doc && !doc->AskToSave()) return false;
  }
  // Every answer is in: the edits still unsaved were answered No.
  for (wxDocument* document : docs->GetDocumentsVector()) document->Modify(false);
  // Closed by force with every document already marked unmodified, so the framework asks no second
  // question.
  return docs->CloseDocuments(true);
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event) {
  // State is saved before asking, so even a vetoed close has written the layout and the
  // open-document list.
  SaveState();
  // When the close cannot be vetoed, documents are not asked about here.
  if (event.CanVeto() && !CloseAllDocuments()) {
    event.Veto();
    return;
  }
  event.Skip();
}

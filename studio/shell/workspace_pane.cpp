/*
 * Shows the open project as a tree: the root names the project, a fixed folder item holds its .ui
 * files, and each file's relative path becomes nested folder items. The project itself is the one
 * the script host holds; NewProject and OpenProject replace it and RebuildTree redraws from it.
 * Item images carry meaning: ItemPath climbs parents only while they show the folder or file
 * image, and ItemFilePath joins the result to the project's folder. Open, compile and remove act
 * on the selected file, while the context menu's other commands pass up to the main frame.
 */
#include "studio/shell/workspace_pane.h"

#include <wx/artprov.h>
#include <memory>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "studio/model/estring.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/model/page_generation.h"
#include "studio/shell/command_table.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/studio_prompts.h"
#include "studio/shell/wx_text.h"

namespace {

// The pane keeps no project of its own; it reads and replaces the script host's.
xobject<CProject>& OpenProjectHolder() { return ScriptHost::Program().project; }

bool EndsWithUI(const sstring& path) {
  const std::string text = path.c_str();
  // The last three characters are compared without case: "Form.UI" counts, while "ui" is too
  // short.
  if (text.size() < 3) return false;
  std::string tail = text.substr(text.size() - 3);
  for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return tail == ".ui";
}

}  // namespace

CWorkSpaceBar::CWorkSpaceBar(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
  tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_DEFAULT_STYLE);
  auto* images = new wxImageList(16, 16, true);
  // Each picture takes the next image index from 0, in this order.
  for (const char* art : {wxART_EXECUTABLE_FILE, wxART_FOLDER_OPEN, wxART_FOLDER, wxART_NORMAL_FILE}) {
    images->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16)));
  }
  tree_->AssignImageList(images);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tree_, 1, wxEXPAND);
  SetSizer(sizer);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) { OpenItem(event.GetItem()); });
  tree_->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &CWorkSpaceBar::OnRightClick, this);
  // Bound on the panel, where the context menu pops up, so its items reach OnCommand; update
  // events enable them only for a selected file.
  for (int id : {cmd::kOpenItem, cmd::kCompile, cmd::kRemoveFile}) {
    Bind(wxEVT_MENU, &CWorkSpaceBar::OnCommand, this, WindowIdOf(id));
    Bind(wxEVT_UPDATE_UI, &CWorkSpaceBar::OnUpdateCommand, this, WindowIdOf(id));
  }
}

void CWorkSpaceBar::NewProject(const sstring& path) {
  tree_->DeleteAllItems();
  xobject<CProject> project(new CProject);
  project->SetPath(path);
  // The new project becomes current before it is saved, so a failed save leaves it open with the
  // error shown.
  OpenProjectHolder() = project;
  RebuildTree();
  try {
    project->Save(path);
  } catch (const EString& error) {
    ShowStudioError(ToWx(error.GetMessage()));
  }
}

void CWorkSpaceBar::OpenProject(const sstring& path) {
  xobject<CProject> project(new CProject);
  project->SetPath(path);
  try {
    project->Load(path);
  } catch (const EString& error) {
    ShowStudioError(ToWx(error.GetMessage()));
    // A project that fails to load is dropped and the current one stays.
    return;
  }
  // Set again after Load so the project keeps the path it was opened from.
  project->SetPath(path);
  OpenProjectHolder() = project;
  RebuildTree();
}

void CWorkSpaceBar::RebuildTree() {
  tree_->DeleteAllItems();
  // Cleared first so that, with no project, AddFileItem finds no folder item and adds nothing.
  root_ = wxTreeItemId();
  uiFolder_ = wxTreeItemId();
  const xobject<CProject>& project = OpenProjectHolder();
  if (!project) return;
  root_ = tree_->AddRoot(ToWx(project->GetName()), kRootImage);
  uiFolder_ = tree_->AppendItem(root_, ToWx("界面"), kUIFolderImage);
  for (int32_t i = 0; i < project->GetUIFileCount(); ++i) {
    AddFileItem(PathRelativeToFolderOf(project->GetPath(), project->GetUIFilePath(i)));
  }
  tree_->SortChildren(root_);
  tree_->Expand(root_);
}

wxTreeItemId CWorkSpaceBar::AddFileItem(const sstring& relativePath) {
  if (!EndsWithUI(relativePath) || !uiFolder_.IsOk()) return wxTreeItemId();
  // A file outside the project folder is listed by its whole path, not as folders from "/".
  if (IsAbsolutePath(relativePath)) {
    wxTreeItemId item = tree_->AppendItem(uiFolder_, ToWx(NormalizeSlashes(relativePath)), kFileImage);
    tree_->SortChildren(uiFolder_);
    return item;
  }
  // For "forms/main.ui" the pieces are "forms" and "main.ui": the loop finds or makes the folder
  // item "forms" under the UI folder, and the file goes beneath it.
  const std::vector<sstring> pieces = SplitText(NormalizeSlashes(relativePath), "/");
  wxTreeItemId current = uiFolder_;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;  // "a//b.ui" names the file of "a/b.ui"
    const wxString name = ToWx(pieces[i]);
    wxTreeItemIdValue cookie;
    wxTreeItemId found;
    for (wxTreeItemId child = tree_->GetFirstChild(current, cookie); child.IsOk();
         child = tree_->GetNextChild(current, cookie)) {
      // Names match without case, so "Forms/a.ui" and "forms/b.ui" share one folder item.
      if (tree_->GetItemText(child).IsSameAs(name, false)) {
        found = child;
        break;
      }
    }
    current = found.IsOk() ? found : tree_->AppendItem(current, name, kFolderImage);
  }
  wxTreeItemId item = tree_->AppendItem(current, ToWx(pieces.back()), kFileImage);
  tree_->SortChildren(current);
  return item;
}

sstring CWorkSpaceBar::ItemPath(const wxTreeItemId& item) const {
  sstring path = FromWx(tree_->GetItemText(item));
  for (wxTreeItemId up = tree_->GetItemParent(item); up.IsOk(); up = tree_->GetItemParent(up)) {
    const int image = tree_->GetItemImage(up);
    // The UI folder item uses neither image, so the climb stops there and its name stays out:
    // "forms" over "main.ui" gives "forms/main.ui".
    if (image != kFolderImage && image != kFileImage) break;
    path = sstring::Concat(sstring::ConcatCStr(FromWx(tree_->GetItemText(up)), "/"), path);
  }
  return path;
}

sstring CWorkSpaceBar::ItemFilePath(const wxTreeItemId& item) const {
  const xobject<CProject>& project = OpenProjectHolder();
  // Folders, the root and no item give the empty path, which the callers here take as nothing to
  // do.
  if (!item.IsOk() || !project || ItemImage(item) != kFileImage) return sstring();
  const sstring path = ItemPath(item);
  return IsAbsolutePath(path) ? path : PathInFolderOf(project->GetPath(), path);
}

void CWorkSpaceBar::OpenItem(const wxTreeItemId& item) {
  const sstring path = ItemFilePath(item);
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (path.empty() || !frame) return;
  // A document already open is brought forward instead of loaded again: its tab is activated, and
  // its view is made current and focused.
  if (CVyStudioDoc* open = frame->FindOpenDocument(path)) {
    if (wxView* view = open->GetFirstView()) {
      if (auto* child = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame)) child->Activate();
      view->Activate(true);
      view->GetFrame()->SetFocus();
    }
    return;
  }
  frame->OpenDocumentByPath(path);
}

bool CWorkSpaceBar::OwnCommand(int id) { return id == cmd::kOpenItem || id == cmd::kCompile || id == cmd::kRemoveFile; }

bool CWorkSpaceBar::FileSelected() const {
  const wxTreeItemId item = tree_->GetSelection();
  return item.IsOk() && ItemImage(item) == kFileImage;
}

void CWorkSpaceBar::OnUpdateCommand(wxUpdateUIEvent& event) { event.Enable(FileSelected()); }

void CWorkSpaceBar::OnCommand(wxCommandEvent& event) {
  // Checked again because the selection can change after the menu was updated.
  if (!FileSelected()) return;
  const wxTreeItemId item = tree_->GetSelection();
  switch (CommandOf(event.GetId())) {
    case cmd::kOpenItem: OpenItem(item); break;
    case cmd::kCompile: CompileItem(item); break;
    case cmd::kRemoveFile: RemoveItem(item); break;
    default: break;
  }
}

bool CWorkSpaceBar::IsCommandEnabled(int id) {
  if (!OwnCommand(id)) return StudioApp().GetMainFrame()->IsCommandEnabled(id);
  return FileSelected();
}

bool CWorkSpaceBar::RunCommand(int id) {
  // A disabled command is not sent; otherwise the result tells whether a handler took the event.
  if (!IsCommandEnabled(id)) return false;
  wxCommandEvent event(wxEVT_MENU, WindowIdOf(id));
  event.SetEventObject(this);
  // What the pane does not take goes up to the main frame, as from the menu.
  return ProcessWindowEvent(event);
}

wxMenu* CWorkSpaceBar::CreateContextMenu() const {
  auto* menu = new wxMenu;
  auto add = [](wxMenu* to, int id, const char* text) { to->Append(WindowIdOf(id), ToWx(text)); };
  add(menu, cmd::kOpenItem, "打开");
  add(menu, cmd::kCompile, "编译");
  add(menu, cmd::kCompileAll, "编译全部");
  menu->AppendSeparator();
  auto* adding = new wxMenu;
  add(adding, cmd::kNewUI, "界面");
  add(adding, cmd::kAddExistingUI, "添加已有界面");
  menu->AppendSubMenu(adding, ToWx("添加"));
  menu->AppendSeparator();
  add(menu, cmd::kNewProject, "新建项目");
  add(menu, cmd::kOpenProject, "打开项目");
  add(menu, cmd::kCloseProject, "关闭项目");
  menu->AppendSeparator();
  add(menu, cmd::kRemoveFile, "移除文件");
  return menu;
}

void CWorkSpaceBar::OnRightClick(wxTreeEvent& event) {
  // The clicked item is selected first so the commands act on it; a click on empty space keeps the
  // old selection.
  if (event.GetItem().IsOk()) tree_->SelectItem(event.GetItem());
  tree_->SetFocus();
  std::unique_ptr<wxMenu> menu(CreateContextMenu());
  // The point is in tree coordinates and goes through the screen to the panel's; PopupMenu returns
  // once the menu closes, so the menu is freed here.
  PopupMenu(menu.get(), ScreenToClient(tree_->ClientToScreen(event.GetPoint())));
}

void CWorkSpaceBar::CompileItem(const wxTreeItemId& item) {
  const sstring path = ItemFilePath(item);
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (path.empty() || !frame) return;
  ScriptHost& host = ScriptHost::Program();
  // An open document is generated from memory after the code pane's text reaches it, so unsaved
  // edits are included; a file that is not open is read from disk.
  if (CVyStudioDoc* open = frame->FindOpenDocument(path)) {
    frame->FlushCodePane();
    GenerateOpenDocumentCommand(host, *open->GetUIDoc(), *frame->GetOutputBar());
    return;
  }
  GenerateFileCommand(host, path, StudioDefinitions(), *frame->GetOutputBar());
}

void CWorkSpaceBar::RemoveItem(const wxTreeItemId& item) {
  const sstring path = ItemFilePath(item);
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (path.empty() || !frame) return;
  // A modified document is asked about before it closes; cancelling keeps the file listed.
  if (CVyStudioDoc* open = frame->FindOpenDocument(path)) {
    // Not forced, so a modified document's save question is asked; a refusal returns false and
    // nothing is removed.
    if (!frame->GetDocumentManager()->CloseDocument(open, false)) return;
  }
  // The project file learns of it with the next command that saves the project.
  OpenProjectHolder()->RemoveUIFile(path);
  tree_->Delete(item);
}

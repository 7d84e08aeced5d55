#include "studio/shell/workspace_pane.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "studio/model/estring.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/shell/studio_prompts.h"
#include "studio/shell/wx_text.h"

namespace {

xobject<CProject>& OpenProjectHolder() { return ScriptHost::Program().project; }

bool EndsWithUI(const sstring& path) {
  const std::string text = path.c_str();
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
  for (const char* art : {wxART_EXECUTABLE_FILE, wxART_FOLDER_OPEN, wxART_FOLDER, wxART_NORMAL_FILE}) {
    images->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16)));
  }
  tree_->AssignImageList(images);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tree_, 1, wxEXPAND);
  SetSizer(sizer);
}

void CWorkSpaceBar::NewProject(const sstring& path) {
  tree_->DeleteAllItems();
  xobject<CProject> project(new CProject);
  project->SetPath(path);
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
    return;
  }
  project->SetPath(path);
  OpenProjectHolder() = project;
  RebuildTree();
}

void CWorkSpaceBar::RebuildTree() {
  tree_->DeleteAllItems();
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
  const std::vector<sstring> pieces = SplitText(NormalizeSlashes(relativePath), "/");
  wxTreeItemId current = uiFolder_;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const wxString name = ToWx(pieces[i]);
    wxTreeItemIdValue cookie;
    wxTreeItemId found;
    for (wxTreeItemId child = tree_->GetFirstChild(current, cookie); child.IsOk();
         child = tree_->GetNextChild(current, cookie)) {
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
    if (image != kFolderImage && image != kFileImage) break;
    path = sstring::Concat(sstring::ConcatCStr(FromWx(tree_->GetItemText(up)), "/"), path);
  }
  return path;
}

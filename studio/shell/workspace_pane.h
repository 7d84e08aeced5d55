// The project pane: the open project as a tree of its UI files under "界面".
#pragma once

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "common/sstring.h"

class CWorkSpaceBar : public wxPanel {
 public:
  // Item images; an item's image tells its kind.
  enum Image { kRootImage = 0, kUIFolderImage = 1, kFolderImage = 2, kFileImage = 3 };

  CWorkSpaceBar(wxWindow* parent, wxWindowID id);

  // Both report a project that cannot be made, saved or read and keep what was reached.
  void NewProject(const sstring& path);
  void OpenProject(const sstring& path);
  void RebuildTree();
  // Adds the item of a path relative to the project's folder, or of a whole path
  // outside it; an invalid id when not a .ui path.
  wxTreeItemId AddFileItem(const sstring& relativePath);
  // The item's path relative to the project's folder; whole for a file outside it.
  sstring ItemPath(const wxTreeItemId& item) const;
  int ItemImage(const wxTreeItemId& item) const { return tree_->GetItemImage(item); }
  // The absolute path of a file item; empty for other items.
  sstring ItemFilePath(const wxTreeItemId& item) const;
  // A file item's document is shown, opened first when needed; other items do nothing.
  void OpenItem(const wxTreeItemId& item);
  // The context menu's commands on the selected item, as the menu runs them.
  bool RunCommand(int id);
  bool IsCommandEnabled(int id);
  // The context menu as a right click shows it.
  wxMenu* CreateContextMenu() const;
  wxTreeCtrl* GetTree() const { return tree_; }

 private:
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnRightClick(wxTreeEvent& event);
  // Handled here; the rest of the menu goes on to the main frame.
  static bool OwnCommand(int id);
  bool FileSelected() const;
  void CompileItem(const wxTreeItemId& item);
  void RemoveItem(const wxTreeItemId& item);

  wxTreeCtrl* tree_;
  wxTreeItemId root_;
  wxTreeItemId uiFolder_;
};

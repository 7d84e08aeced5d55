// The toolbox pane: the designable control definitions in a tree by category, with
// their icons; dragging a definition onto a design view drops that control there.
#pragma once

#include <wx/dataobj.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "common/counted.h"
#include "studio/model/control_definitions.h"

class CToolboxBar : public wxPanel {
 public:
  CToolboxBar(wxWindow* parent, wxWindowID id, const xobject<ControlDefinitions>& definitions,
              const sstring& iconFolder);

  wxTreeCtrl* GetTree() const { return tree_; }
  // The definition index of a tree item; -1 for a category or no item.
  int32_t DefinitionOf(const wxTreeItemId& item) const;
  // The drag data of an item: the studio's drag format holding the item's token; null for a category.
  wxDataObject* MakeDragData(const wxTreeItemId& item) const;

 private:
  void Fill(const sstring& iconFolder);
  void OnBeginDrag(wxTreeEvent& event);

  wxTreeCtrl* tree_;
  wxImageList images_;
  xobject<ControlDefinitions> definitions_;
};

/*
 * Fills the toolbox tree from the control definitions and starts drags from it. The image list's
 * first picture is the category folder, and Fill adds each category with its entries, each entry
 * carrying a DefinitionItem with its definition index. DefinitionOf reads that index back,
 * MakeDragData wraps it as the studio's drag token, and OnBeginDrag runs a drag only while a
 * document view is current.
 */
#include "studio/shell/toolbox_pane.h"

#include <wx/artprov.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "studio/design/toolbox_model.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/wx_text.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kCategoryImage = 0;

class DefinitionItem : public wxTreeItemData {
 public:
  explicit DefinitionItem(int32_t index) : index(index) {}
  int32_t index;
};

// White is the mask colour of every toolbox picture.
int AddIcon(wxImageList& images, const sstring& path) {
  // An entry without an icon path gets -1, which the tree shows as no picture.
  if (path.empty()) return -1;
  // Icons are BMP (always readable) or PNG.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  {
    wxLogNull quiet;  // a missing or damaged icon leaves the item without a picture
    if (!image.LoadFile(ToWx(path))) return -1;
  }
  // Other sizes are scaled to 16 by 16, so a 32 by 32 picture still fits the list.
  if (image.GetWidth() != kIconSize || image.GetHeight() != kIconSize) {
    image.Rescale(kIconSize, kIconSize);
  }
  return images.Add(wxBitmap(image), *wxWHITE);
}

}  // namespace

CToolboxBar::CToolboxBar(wxWindow* parent, wxWindowID id, const xobject<ControlDefinitions>& definitions,
                         const sstring& iconFolder)
    : wxPanel(parent, id), images_(kIconSize, kIconSize, true, 1), definitions_(definitions) {
  tree_ = new wxTreeCtrl(this, 1, wxDefaultPosition, wxDefaultSize,
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tree_, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  // Added first, so it takes index 0, the kCategoryImage every category item uses.
  images_.Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(kIconSize, kIconSize)), *wxWHITE);
  tree_->SetImageList(&images_);
  Fill(iconFolder);
  tree_->Bind(wxEVT_TREE_BEGIN_DRAG, &CToolboxBar::OnBeginDrag, this);
}

void CToolboxBar::Fill(const sstring& iconFolder) {
  const wxTreeItemId root = tree_->AddRoot(wxString());
  if (!definitions_) return;
  for (const ToolboxCategory& category : BuildToolbox(*definitions_, iconFolder)) {
    const wxTreeItemId parent = tree_->AppendItem(root, ToWx(category.name), kCategoryImage, kCategoryImage);
    for (const ToolboxEntry& entry : category.entries) {
      const int image = AddIcon(images_, entry.iconPath);
      // The tree owns each DefinitionItem and deletes it with its item.
      tree_->AppendItem(parent, ToWx(entry.displayName), image, image, new DefinitionItem(entry.definition));
    }
    tree_->Expand(parent);
  }
}

int32_t CToolboxBar::DefinitionOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return -1;
  auto* data = static_cast<DefinitionItem*>(tree_->GetItemData(item));
  // Category items carry no data, so they give -1 like an invalid item.
  return data ? data->index : -1;
}

wxDataObject* CToolboxBar::MakeDragData(const wxTreeItemId& item) const {
  const int32_t definition = DefinitionOf(item);
  if (definition < 0) return nullptr;
  const std::string token = EncodeDragToken(definition);
  auto* data = new wxCustomDataObject(wxDataFormat(kToolboxDragFormat));
  data->SetData(token.size(), token.data());
  return data;
}

void CToolboxBar::OnBeginDrag(wxTreeEvent& event) {
  wxDataObject* data = MakeDragData(event.GetItem());
  if (!data) return;
  wxDocManager* docs = StudioApp().GetDocManager();
  wxView* view = docs ? docs->GetCurrentView() : nullptr;
  // With no current view there is nowhere to drop, so the data is freed and no drag starts.
  if (!view) {
    delete data;
    return;
  }
  // DoDragDrop returns only when the drag ends, so the data can be deleted just after.
  wxDropSource source(*data, tree_);
  source.DoDragDrop(wxDrag_AllowMove);
  delete data;
  // The view may have drawn drag feedback; it is painted again whatever the outcome.
  if (view == docs->GetCurrentView() && view->GetFrame()) view->GetFrame()->Refresh(true);
}

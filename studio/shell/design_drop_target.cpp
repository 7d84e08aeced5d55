/*
 * Accepts toolbox drags over the design view. A custom data object in the studio's drag format
 * receives the data, and the hover callbacks answer "move" while a document is open and the format
 * matches. A drop decodes the token into a definition and places the control at the document
 * point; a placed control marks the document modified and repaints the view.
 */
#include "studio/shell/design_drop_target.h"

#include "studio/design/control_drop.h"
#include "studio/design/toolbox_model.h"
#include "studio/shell/design_window.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_prompts.h"
#include "studio/shell/wx_text.h"

CDesignDropTarget::CDesignDropTarget(CDesignWindow* window)
    : wxDropTarget(new wxCustomDataObject(wxDataFormat(kToolboxDragFormat))), window_(window) {}

wxDragResult CDesignDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
  return OnDragOver(x, y, suggested);
}

wxDragResult CDesignDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult) {
  if (!window_->HasDocument()) return wxDragNone;
  return GetMatchingPair() == wxDataFormat(kToolboxDragFormat) ? wxDragMove : wxDragNone;
}

wxDragResult CDesignDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult) {
  if (!GetData()) return wxDragNone;
  // The cast holds because the constructor installed a wxCustomDataObject, which GetData has just
  // filled.
  auto* data = static_cast<wxCustomDataObject*>(GetDataObject());
  return DropToken(data->GetData(), data->GetSize(), wxPoint(x, y)) ? wxDragMove : wxDragNone;
}

bool CDesignDropTarget::DropToken(const void* data, size_t size, const wxPoint& client) {
  const xobject<ControlDefinitions>& definitions = StudioDefinitions();
  if (!definitions || !window_->HasDocument()) return false;
  const xobject<SConfig::SBody> definition = DecodeDragToken(data, size, *definitions);
  if (!definition) return false;
  const wxPoint point = window_->ToDocument(client);
  const DropOutcome outcome = DropControl(window_->GetUIDoc(), *definition, point.x, point.y);
  // The message is shown whether or not the control was dropped.
  if (outcome.message) ShowStudioError(ToWx(outcome.message));
  if (outcome.dropped) {
    window_->MarkModified();
    window_->Invalidate();
  }
  return outcome.dropped;
}

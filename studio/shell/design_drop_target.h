// The design view's drop target: takes toolbox drags (the studio's drag format
// holding a token of this process) and drops the named definition at the point.
#pragma once

#include <cstddef>

#include <wx/dnd.h>

class CDesignWindow;

class CDesignDropTarget : public wxDropTarget {
 public:
  explicit CDesignDropTarget(CDesignWindow* window);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

  // Drops what the token names at a client point; false when the token is foreign or
  // unknown or the document refuses the control.
  bool DropToken(const void* data, size_t size, const wxPoint& client);

 private:
  CDesignWindow* window_;
};

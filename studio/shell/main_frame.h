// The main window: menus, three toolbars, the status bar, the docking panes, the
// tabbed document windows, and the project, generation and server commands.
#pragma once

#include <wx/aui/aui.h>
#include <wx/docview.h>
#include <wx/menu.h>

#include "common/counted.h"
#include "common/sstring.h"
#include "studio/shell/property_grid.h"

class CCodeBar;
class CToolboxBar;
class COutputBar;
class CWorkSpaceBar;
class CVyStudioDoc;

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

// The alignment toolbar, left to right.
extern const int kAlignToolbarCommands[16];

class CMainFrame : public CMainFrameBase {
 public:
  explicit CMainFrame(wxDocManager* docs);
  ~CMainFrame() override;

  // Menus, toolbars, status bar, panes and the saved layout; false on failure.
  bool CreateWindows();

  // The open document of the path, compared ignoring ASCII case; null when none.
  CVyStudioDoc* FindOpenDocument(const sstring& path) const;
  // Opens the path through the .ui template and shows it; the recent list only when asked.
  CVyStudioDoc* OpenDocumentByPath(const sstring& path, bool addToRecent = false);
  // Reopens the documents open at the last exit; false when none opened.
  bool RestoreOpenDocuments();
  // The open documents and the pane layout, into the settings.
  void SaveState();
  // Asks about every modified document, then closes them all; a Cancel at any question
  // closes none and keeps every edit.
  bool CloseAllDocuments();

  // Runs a command by its number as a menu would; false when it is disabled or unknown.
  bool RunCommand(int id);
  bool IsCommandEnabled(int id);

  COutputBar* GetOutputBar() const { return output_; }
  CCodeBar* GetCodeBar() const { return code_; }
  CToolboxBar* GetToolbox() const { return toolbox_; }
  CWorkSpaceBar* GetWorkSpace() const { return workspace_; }
  wxPropertyGrid* GetPropertyGrid() const { return properties_; }
  CUIPropMgr* GetPropManager() const { return props_.get(); }
  // The code pane's text into its property, before anything is saved or generated.
  void FlushCodePane();
  // The document shown in the active tab; null when none.
  CVyStudioDoc* GetActiveStudioDoc() const;
  wxAuiManager& GetAuiManager() { return aui_; }
  // The menu bar without a document (the frame's own) or with one (each document
  // window's); its recent-file menu is handed back so the window can release it.
  wxMenuBar* MakeMenuBar(bool document, wxMenu** recentMenu = nullptr);
  // The document tabs' menu: the tab-group commands the window allows now.
  wxMenu* CreateTabContextMenu();
  // The title names the active document.
  void UpdateTitle();

 private:
  void CreateMenus();
  void CreateToolbars();
  void CreatePanes();
  void SetAccelerators();
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  // The Caps, Num and Scroll Lock indicators of the status bar.
  void UpdateKeyIndicators();
  // The state of a command: enabled, and whether this frame handles it.
  bool CommandEnabled(int windowId, bool& handled);
  void NewProject();
  void OpenProject();
  void NewUIFile();
  void AddExistingUIFiles();
  // Adds the file to the open project, saves the project (showing a failure) and lists it.
  void AddUIFileToProject(const sstring& path);
  void CompileAll();
  void CompileActiveDocument();
  void SaveAll();
  void OnlineManual();
  // Copy, cut or paste in the text field that has the focus.
  void ForwardToTextField(int id);
  void SelectTheme(int id);

  wxAuiManager aui_;
  CWorkSpaceBar* workspace_ = nullptr;
  wxPropertyGrid* properties_ = nullptr;
  xobject<CUIPropMgr> props_;
  COutputBar* output_ = nullptr;
  CCodeBar* code_ = nullptr;
  CToolboxBar* toolbox_ = nullptr;
  int theme_ = 0;
};

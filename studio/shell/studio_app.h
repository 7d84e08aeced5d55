// VyStudio's application: start-up in order (script host, settings, the .ui document
// type, the main frame, the documents to show) and shutdown.
#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/docview.h>
#include <wx/weakref.h>

#include "common/counted.h"
#include "studio/model/control_definitions.h"

class CMainFrame;

// The control definitions, read from "Controls" beside the program once a run.
const xobject<ControlDefinitions>& StudioDefinitions();

// Keeps at most 8 recent files.
class CStudioDocManager : public wxDocManager {
 public:
  // Initialised here, where the history of 8 overrides the default.
  CStudioDocManager() : wxDocManager(0, false) { Initialize(); }
  wxFileHistory* OnCreateFileHistory() override;
};

class CVyStudioApp : public wxApp {
 public:
  static constexpr int kRecentFiles = 8;

  bool OnInit() override;
  int OnExit() override;

  // Everything after the toolkit: false when start-up ends. args: the command line
  // without the program.
  bool Startup(const wxArrayString& args);
  // Closes the frame and documents (without asking), saves the settings, stops the server.
  // A start that failed keeps the last run's open documents and layout: saveState false.
  void Shutdown(bool saveState = true);

  CMainFrame* GetMainFrame() const { return frame_.get(); }
  wxDocManager* GetDocManager() const { return docs_.get(); }
  wxConfigBase& GetSettings() const { return *config_; }

 private:
  std::unique_ptr<wxConfigBase> config_;
  std::unique_ptr<wxDocManager> docs_;
  wxWeakRef<CMainFrame> frame_;
};

inline CVyStudioApp& StudioApp() { return *static_cast<CVyStudioApp*>(wxTheApp); }

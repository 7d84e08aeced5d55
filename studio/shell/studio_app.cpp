#include "studio/shell/studio_app.h"

#include <wx/fileconf.h>
#include <wx/toplevel.h>

#include "studio/model/script_host.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/wx_text.h"

const xobject<ControlDefinitions>& StudioDefinitions() {
  static const xobject<ControlDefinitions> definitions = [] {
    xobject<ControlDefinitions> loaded(new ControlDefinitions);
    loaded->LoadFolder(ControlDefinitions::DefaultFolder());
    return loaded;
  }();
  return definitions;
}

wxFileHistory* CStudioDocManager::OnCreateFileHistory() {
  return new wxFileHistory(CVyStudioApp::kRecentFiles);
}

bool CVyStudioApp::OnInit() {
  // The arguments are files to open; wxWidgets' own option parsing is not used.
  wxArrayString args;
  for (int i = 1; i < argc; ++i) args.Add(argv[i]);
  if (Startup(args)) return true;
  // The toolkit calls OnExit only after a start that succeeded. The documents and frames a
  // start made before it failed go now, as at an exit: left to the toolkit's clean-up, the
  // frame would go after its docking manager and the libraries its documents call.
  Shutdown(false);
  ScriptHost::Program().UnloadScriptModules();
  return false;
}

int CVyStudioApp::OnExit() {
  Shutdown();
  // Here, not at static destruction: a library opened after the program's statics were made
  // is finalised before them, so the host's destructor would stop a server already gone.
  ScriptHost::Program().UnloadScriptModules();
  return wxApp::OnExit();
}

bool CVyStudioApp::Startup(const wxArrayString& args) {
  ScriptHost& host = ScriptHost::Program();
  if (!host.GetScript() && !host.GetServer()) host.LoadScriptModules();

  config_ = std::make_unique<wxFileConfig>("VyStudio", "Quellmark");
  config_->SetPath("/Settings");

  docs_ = std::make_unique<CStudioDocManager>();
  new wxDocTemplate(docs_.get(), ToWx("VyStudio Files (*.ui)"), "*.ui", wxEmptyString, "ui", "VyStudio.Document",
                    "VyStudio.View", wxCLASSINFO(CVyStudioDoc), wxCLASSINFO(CVyStudioView));
  docs_->FileHistoryLoad(*config_);
  StudioDefinitions();

  frame_ = new CMainFrame(docs_.get());
  if (!frame_->CreateWindows()) return false;
  SetTopWindow(frame_);
  // Generating a project takes an open document from memory, with its unsaved edits.
  host.findOpenDocument = [this](const sstring& path) -> xobject<CUIDoc> {
    CVyStudioDoc* doc = frame_ ? frame_->FindOpenDocument(path) : nullptr;
    if (!doc) return nullptr;
    frame_->FlushCodePane();
    return doc->GetUIDoc();
  };

  // A named file opens; none reopens the last run's documents, else a new one.
  bool shown = false;
  for (const wxString& arg : args) {
    if (arg.StartsWith("-")) continue;
    if (!frame_->OpenDocumentByPath(FromWx(arg), true)) return false;
    shown = true;
  }
  if (!shown) shown = frame_->RestoreOpenDocuments();
  if (!shown && !docs_->CreateNewDocument()) return false;
  frame_->Maximize();
  frame_->Show();
  return true;
}

void CVyStudioApp::Shutdown(bool saveState) {
  if (frame_) {
    if (saveState) frame_->SaveState();
    // Closing was asked about already (or is forced): nothing may ask again now.
    if (CUIPropMgr* props = frame_->GetPropManager()) props->ShowControl(nullptr);
    for (wxDocument* doc : docs_->GetDocumentsVector()) doc->Modify(false);
    docs_->CloseDocuments(true);
    frame_->Destroy();
    // The frame goes at the next idle time; it needs the document manager until then.
    for (int i = 0; i < 100 && !wxTopLevelWindows.empty(); ++i) ProcessIdle();
  }
  if (docs_ && config_) {
    docs_->FileHistorySave(*config_);
    config_->Flush();
  }
  ScriptHost::Program().StopWebServer();
  ScriptHost::Program().findOpenDocument = nullptr;
  docs_.reset();
  config_.reset();
}

// The studio's hold on the platform libraries: VyBase, the VYAS server (run inside
// the studio) and the engine, the studio's two script objects, and the compiled
// page template. One program-wide host; tests make their own over a folder.
#pragma once

#include <cstdint>
#include <functional>

#include "common/counted.h"
#include "common/script_object.h"
#include "common/sstring.h"
#include "common/xmodule.h"
#include "common/contracts/vybase.h"
#include "common/contracts/vyscript.h"
#include "common/contracts/vyws.h"

class CProject;
class CUIDoc;
class Script_Log;
class uicontrol;

// The program's folder, ending in "/"; empty when it cannot be found.
sstring GetAppDirectory();

class ScriptHost {
 public:
  ScriptHost();
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // The host of the running program. The application unloads it on its way out: by static
  // destruction the libraries' own statics are gone, so its destructor must find nothing left.
  static ScriptHost& Program();

  // Loads the libraries beside the program and registers the studio's objects.
  bool LoadScriptModules() { return LoadScriptModulesFrom(GetAppDirectory()); }
  // The same from a folder ending in "/"; a library that is missing stays absent.
  bool LoadScriptModulesFrom(const sstring& folder);
  // Stops the server when there is one; its errors are swallowed.
  void StopWebServer();
  // Stops the server before any library closes, then unloads them.
  void UnloadScriptModules();

  const sstring& GetFolder() const { return folder_; }
  vyws* GetServer() const { return server_; }
  vyscript* GetScript() const { return script_; }
  vybase* GetBase() const { return base_; }
  uicontrol* GetUIControl() const { return uiControl_.get(); }
  Script_Log* GetLog() const { return log_.get(); }

  // The compiled page template and the flag that asks for a fresh compile.
  sobject<IScriptUnknown> UICompileTemplate;
  uint8_t compileAgain = 1;

  // What the workspace shows: the open project (may be empty) and the open
  // document of a path, compared ignoring case (may give empty).
  xobject<CProject> project;
  std::function<xobject<CUIDoc>(const sstring& path)> findOpenDocument;

 private:
  sstring folder_;
  XModule serverModule_;
  vyws* server_ = nullptr;
  XModule scriptModule_;
  vyscript* script_ = nullptr;
  XModule baseModule_;
  vybase* base_ = nullptr;
  sobject<uicontrol> uiControl_;
  sobject<Script_Log> log_;
};

// Loading the platform libraries, registering the studio's script objects and
// unloading everything in an order that leaves no server thread behind.
#include "studio/model/script_host.h"

#include <unistd.h>

#include "platform/file.h"
#include "platform/folder.h"
#include "studio/model/project.h"
#include "studio/model/studio_log.h"
#include "studio/model/ui_control_object.h"
#include "studio/model/ui_doc.h"

sstring GetAppDirectory() { return sstring(platform::ProgramFolder().c_str()); }

ScriptHost::ScriptHost() = default;

ScriptHost::~ScriptHost() { UnloadScriptModules(); }

ScriptHost& ScriptHost::Program() {
  static ScriptHost host;
  return host;
}

namespace {

template <class Root>
Root* LoadBeside(XModule& module, const sstring& folder, const char* file, const char* exportName) {
  const sstring path = sstring::ConcatCStr(folder, file);
  return module.LoadRoot<Root>(path.c_str(), exportName, nullptr);
}

}  // namespace

bool ScriptHost::LoadScriptModulesFrom(const sstring& folder) {
  folder_ = folder;
  base_ = LoadBeside<vybase>(baseModule_, folder, "libvybase.so", "get_vybase");
  server_ = LoadBeside<vyws>(serverModule_, folder, "libvyws.so", "get_vyws");
  // The server registers its own objects, its "log" among them, with the engine.
  if (server_) server_->Init(folder.c_str(), vyws::kPreviewHost);
  script_ = LoadBeside<vyscript>(scriptModule_, folder, "libvyscript.so", "get_vyscript");
  uiControl_ = new uicontrol(this);
  log_ = new Script_Log;
  if (script_) {
    script_->RegisterObject("uicontrol", uiControl_.get());
    // Registered after the server's init, so the studio's log replaces the server's.
    script_->RegisterObject("log", log_.get());
  }
  // The first generation of a run always compiles the template afresh.
  const sstring cache = sstring::ConcatCStr(folder, "Controls/uicompile.vyhc");
  unlink(platform::FileSystemPath(cache.c_str()).c_str());
  return true;
}

void ScriptHost::StopWebServer() {
  if (!server_) return;
  try {
    server_->Stop();
  } catch (...) {
    // Stopping is best effort: exit goes on whatever the server reports.
  }
}

void ScriptHost::UnloadScriptModules() {
  StopWebServer();
  UICompileTemplate.Reset();
  FreeModule(baseModule_);
  base_ = nullptr;
  FreeModule(scriptModule_);
  script_ = nullptr;
  FreeModule(serverModule_);
  server_ = nullptr;
}

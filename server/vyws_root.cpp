#include "server/vyws_root.h"

#include "server/server_start.h"
#include "server/server_state.h"
#include "server/script_objects.h"
#include "server/server_log.h"

CVyWS::CVyWS(const void* anchor) {
  // Built first, so that the state outlives the root.
  ServerRoots& roots = Roots();
  sweep_.Start();
  roots.base = baseLibrary_.LoadRoot<vybase>("vybase.dll", "get_vybase", anchor);
  roots.encrypt = encryptLibrary_.LoadRoot<vyencrypt>("vyencrypt.dll", "get_vyencrypt", anchor);
  roots.db = dbLibrary_.LoadRoot<vydb>("vydb.dll", "get_vydb", anchor);
  roots.script = scriptLibrary_.LoadRoot<vyscript>("vyscript.dll", "get_vyscript", anchor);
  roots.http = httpLibrary_.LoadRoot<vyhttp>("vyhttp.dll", "get_vyhttp", anchor);
  // The server's objects stop in their long loops for the page they serve.
  if (roots.script != nullptr) run_stop::Link(roots.script->GetRunStopLink());
}

CVyWS::~CVyWS() {
  // VyHttp's threads call into this library: they must end before it goes.
  if (status_.load() == 0) StopServer();
  // Stopped before the settings go, so the sweep never reads a freed record.
  sweep_.Stop();
  // A failed start may have left its log running.
  StopServerLog();
  FreeSettings();
  ServerRoots& roots = Roots();
  UnregisterScriptObjects(roots.script);
  run_stop::Link({});
  roots = ServerRoots();
  FreeModule(httpLibrary_);
  FreeModule(scriptLibrary_);
  FreeModule(dbLibrary_);
  FreeModule(encryptLibrary_);
  FreeModule(baseLibrary_);
}

void CVyWS::Init(const char* rootFolder, uint8_t flag) {
  SetRootFolder(rootFolder);
  initFlag_ = flag;
  RegisterScriptObjects(Roots().script);
}

int32_t CVyWS::Start() {
  ServerSettings& settings = CreateSettings();
  settings.initFlag = initFlag_;
  const bool started = StartServer();
  status_.store(started ? 0 : 1);
  return started ? 1 : 0;
}

bool CVyWS::ClearCache() {
  ServerSettings* settings = Settings();
  if (settings == nullptr) return false;
  for (const sobject<CVyApp>& app : settings->applications) {
    sobject<CVyApp> held(app);
    held->ClearModuleCache();
  }
  return true;
}

void CVyWS::Stop() {
  if (Settings() != nullptr) StopServer();
  status_.store(1);
}

int32_t CVyWS::GetPort() {
  vyhttp* http = Roots().http;
  return status_.load() == 0 && http != nullptr ? http->GetListenPort() : 0;
}

/*
 * Registers the server's script objects and the function FixUrl with the engine. Unregistering
 * registers null under the same names.
 */
#include "server/script_objects.h"

#include "server/active_object.h"
#include "server/dao_object.h"
#include "server/file_objects.h"
#include "server/fix_url.h"
#include "server/log_object.h"
#include "server/session_object.h"
#include "server/view_object.h"
#include "server/web_objects.h"

namespace {

// Must hold every name that RegisterScriptObjects uses, or unregistering leaves that object with
// the engine.
constexpr const char* kNames[] = {"session", "log", "file", "folder", "webclient", "vo", "dao", "ao", "website"};

}  // namespace

void RegisterScriptObjects(vyscript* engine) {
  // With no engine, both calls do nothing.
  if (engine == nullptr) return;
  engine->RegisterObject("session", new Script_Session);
  engine->RegisterObject("log", new Script_Log);
  engine->RegisterObject("file", new Script_File(true));
  engine->RegisterObject("folder", new Script_Folder(true));
  engine->RegisterObject("webclient", new Script_WebClient);
  engine->RegisterObject("vo", new Script_ViewObject);
  engine->RegisterObject("dao", new Script_Dao);
  // Only makes records: every other member fails until "Create" gives a new one.
  engine->RegisterObject("ao", new Script_ActiveObject(false));
  engine->RegisterObject("website", new Script_WebSite);
  engine->RegisterFunction("FixUrl", FixUrl);
}

void UnregisterScriptObjects(vyscript* engine) {
  if (engine == nullptr) return;
  // Registering null under each name takes the object back from the engine.
  for (const char* name : kNames) engine->RegisterObject(name, nullptr);
  engine->RegisterFunction("FixUrl", nullptr);
}

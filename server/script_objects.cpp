#include "server/script_objects.h"

#include "server/file_objects.h"
#include "server/fix_url.h"
#include "server/log_object.h"
#include "server/session_object.h"

namespace {

constexpr const char* kNames[] = {"session", "log", "file", "folder"};

}  // namespace

void RegisterScriptObjects(vyscript* engine) {
  if (engine == nullptr) return;
  engine->RegisterObject("session", new Script_Session);
  engine->RegisterObject("log", new Script_Log);
  engine->RegisterObject("file", new Script_File(true));
  engine->RegisterObject("folder", new Script_Folder(true));
  engine->RegisterFunction("FixUrl", FixUrl);
}

void UnregisterScriptObjects(vyscript* engine) {
  if (engine == nullptr) return;
  for (const char* name : kNames) engine->RegisterObject(name, nullptr);
}

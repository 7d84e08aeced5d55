// Filling the registry when the engine loads.
#include "script/runtime/builtin_registration.h"

#include "script/runtime/builtin_natives.h"
#include "script/runtime/string_buffer.h"

void RegisterNativeFunctions(ScriptRegistry& registry) {
  registry.SetNative("new", NativeNew);
  registry.SetNative("echo", NativeEcho);
  registry.SetNative("typeof", NativeTypeOf);
  registry.SetNative("halt", NativeHalt);
  registry.SetNative("__prop", NativeProp);
  registry.SetNative("__call", NativeCall);
  registry.SetNative("__call2", NativeCall2);
  registry.SetNative("redirect", NativeRedirect);
  registry.SetNative("istype", NativeIsType);
  registry.SetNative("clearecho", NativeClearEcho);
  registry.SetNative("callstack", NativeCallStack);
  registry.SetNative("__modulecall", NativeModuleCall);
}

void RegisterPredefinedObjects(ScriptRegistry& registry, const LibraryRoots& roots) {
  registry.SetObject("stringbuffer", new IStringBuffer(false));
  if (vybase* base = roots.base) {
    registry.SetObject("string", base->CreateString());
    registry.SetObject("time", base->CreateTime());
    registry.SetObject("node", base->CreateNode());
    registry.SetObject("MemoryStream", base->CreateMemoryStream());
    registry.SetObject("map", base->CreateMap());
    registry.SetObject("tool", base->CreateHelper());
    registry.SetObject("datetime", base->CreateDateTime());
    registry.SetObject("date", base->CreateDate());
    registry.SetObject("array", base->CreateArray());
  }
  if (vydb* db = roots.db) {
    registry.SetObject("connection", db->CreateConnection());
    registry.SetObject("statement", db->CreateStatement());
  }
  if (vyencrypt* encrypt = roots.encrypt) {
    registry.SetObject("md5", encrypt->CreateMd5());
    registry.SetObject("base64", encrypt->CreateBase64());
    registry.SetObject("aes", encrypt->CreateAes());
  }
}

void RegisterBuiltins(ScriptRegistry& registry, const LibraryRoots& roots) {
  RegisterNativeFunctions(registry);
  RegisterPredefinedObjects(registry, roots);
}

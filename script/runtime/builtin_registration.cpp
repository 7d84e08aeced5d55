// Filling the registry when the engine loads.
#include "script/runtime/builtin_registration.h"

#include "script/runtime/builtin_natives.h"
#include "script/runtime/string_buffer.h"

namespace {

// Fills the script registry when the engine loads: twelve natives under their script names, a
// string buffer object, and objects from each library root that is present. Each ClassObject row
// pairs a script name with a function that makes the object from its root. RegisterRunObjects
// registers one maker per row through SetRunObject, so each run gets its own object. The
// stringbuffer and encryption objects are made once here and registered through SetObject.
// RegisterBuiltins registers the natives before the objects.
template <class Root>
struct ClassObject {
  const char* name;
  IScriptObject* (*make)(Root& root);
};

// The lambdas name IScriptObject* as their return type, so each converts to the row's make
// pointer.
const ClassObject<vybase> kBaseClassObjects[] = {
    {"string", [](vybase& base) -> IScriptObject* { return base.CreateString(); }},
    {"time", [](vybase& base) -> IScriptObject* { return base.CreateTime(); }},
    {"node", [](vybase& base) -> IScriptObject* { return base.CreateNode(); }},
    {"MemoryStream", [](vybase& base) -> IScriptObject* { return base.CreateMemoryStream(); }},
    {"map", [](vybase& base) -> IScriptObject* { return base.CreateMap(); }},
    {"tool", [](vybase& base) -> IScriptObject* { return base.CreateHelper(); }},
    {"datetime", [](vybase& base) -> IScriptObject* { return base.CreateDateTime(); }},
    {"date", [](vybase& base) -> IScriptObject* { return base.CreateDate(); }},
    {"array", [](vybase& base) -> IScriptObject* { return base.CreateArray(); }},
};

const ClassObject<vydb> kDbClassObjects[] = {
    {"connection", [](vydb& db) { return db.CreateConnection(); }},
    {"statement", [](vydb& db) { return db.CreateStatement(); }},
};

// Pages write into these class objects (map["k"] = v, array + v, node's members, a
// connection's settings and Open): each run has its own.
template <class Root, size_t N>
void RegisterRunObjects(ScriptRegistry& registry, Root* root, const ClassObject<Root> (&table)[N]) {
  // A root that did not load is null, and its names then stay out of the registry.
  if (!root) return;
  for (const ClassObject<Root>& entry : table) {
    // The maker holds the root pointer and the row's function by copy, and calls make on the root
    // each time it is invoked.
    registry.SetRunObject(entry.name, [root, make = entry.make] { return make(*root); });
  }
}

}  // namespace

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
  RegisterRunObjects(registry, roots.base, kBaseClassObjects);
  RegisterRunObjects(registry, roots.db, kDbClassObjects);
  // The three encryption objects are registered only when that root is present.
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

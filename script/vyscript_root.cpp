// The engine root: loading the class libraries, registration, and the compile, run,
// save and load operations that hosts call.
#include "script/vyscript_root.h"

#include "common/counted.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/compiler/compile_driver.h"
#include "script/runtime/builtin_registration.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/module_image.h"
#include "script/runtime/script_context.h"

vyscriptImpl::vyscriptImpl(const void* anchor) {
  // Strings made inside the engine read "" rather than null when empty.
  sstring::UseEngineStrings(true);
  LibraryRoots roots;
  roots.base = baseLibrary_.LoadRoot<vybase>("vybase.dll", "get_vybase", anchor);
  roots.encrypt = encryptLibrary_.LoadRoot<vyencrypt>("vyencrypt.dll", "get_vyencrypt", anchor);
  roots.db = dbLibrary_.LoadRoot<vydb>("vydb.dll", "get_vydb", anchor);
  RegisterBuiltins(registry_, roots);
}

vyscriptImpl::~vyscriptImpl() {
  // The class objects live in the sibling libraries: release them before unloading.
  registry_.ClearRegistry();
  FreeModule(encryptLibrary_);
  FreeModule(dbLibrary_);
  FreeModule(baseLibrary_);
}

IScriptObject* vyscriptImpl::RegisterObject(const char* name, IScriptObject* object) {
  return registry_.SetObject(name, object);
}

void vyscriptImpl::RegisterFunction(const char* name, NativeFunction function) {
  registry_.SetNative(name, function);
}

int32_t vyscriptImpl::Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) {
  CScriptContext context(&registry_);
  return context.Execute(module, output, error);
}

IScriptUnknown* vyscriptImpl::Compile(IScriptString* source, IScriptString* error) {
  try {
    CScriptContext context(&registry_, &CompilePage);
    return context.Compile(source);
  } catch (IScriptObject* thrown) {
    // An object thrown with count 0 dies with this holder.
    sobject<IScriptObject> held(thrown);
    sstring text = ValueText(VmObject(thrown));
    if (error) error->Assign(text.c_str());
    return nullptr;
  }
}

IScriptUnknown* vyscriptImpl::LoadModule(const uint8_t* bytes, int32_t length) {
  try {
    CMetaModule* module = LoadModuleImage(bytes, length);
    return module ? module->Handle() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int32_t vyscriptImpl::SaveModule(IScriptUnknown* module, uint8_t* buffer, int32_t capacity) {
  // The image of no module would be written, and then refused by every load.
  const CMetaModule* page = CMetaModule::FromHandle(module);
  if (!page) return 0;
  try {
    return SaveModuleImage(page, buffer, capacity);
  } catch (...) {
    return 0;
  }
}

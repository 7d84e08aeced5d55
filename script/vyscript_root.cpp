// The engine root: loading the class libraries, registration, and the compile, run,
// save and load operations that hosts call.
#include "script/vyscript_root.h"

#include <new>

#include "common/counted.h"
#include "common/page_memory.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "platform/trace.h"
#include "script/compiler/compile_driver.h"
#include "script/runtime/builtin_registration.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/module_image.h"
#include "script/runtime/page_memory_bound.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"

vyscriptImpl::vyscriptImpl(const void* anchor) {
  // Strings made inside the engine read "" rather than null when empty.
  sstring::UseEngineStrings(true);
  LibraryRoots roots;
  roots.base = baseLibrary_.LoadRoot<vybase>("vybase.dll", "get_vybase", anchor);
  roots.encrypt = encryptLibrary_.LoadRoot<vyencrypt>("vyencrypt.dll", "get_vyencrypt", anchor);
  roots.db = dbLibrary_.LoadRoot<vydb>("vydb.dll", "get_vydb", anchor);
  base_ = roots.base;
  // Native loops stop for a run as its own loops do, in the engine and in the library.
  run_stop::Link(RunTimeLimit::StopLink());
  if (base_) base_->LinkRunStop(RunTimeLimit::StopLink());
  RegisterBuiltins(registry_, roots);
}

vyscriptImpl::~vyscriptImpl() {
  // The class objects live in the sibling libraries: release them before unloading.
  registry_.ClearRegistry();
  // The library may stay loaded for its host: it must not call into the engine gone.
  if (base_) base_->LinkRunStop({});
  FreeModule(encryptLibrary_);
  FreeModule(dbLibrary_);
  FreeModule(baseLibrary_);
}

namespace {

// What no operation of the root lets out: the text of an error no handler of its own took.
const char* FailureText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "内存溢出";
  } catch (const xexception&) {
    return "内存溢出";
  } catch (...) {
    return "未知错误";
  }
}

// Fills the caller's error string, which may itself run out of memory; past a run's bound
// too, as any error text of a run is made.
void Report(IScriptString* error, const char* text) {
  if (!error) return;
  page_memory::Lifted lifted;
  try {
    error->Assign(text);
  } catch (...) {
    platform::Trace("engine error not reported: %s", text);
  }
}

}  // namespace

IScriptObject* vyscriptImpl::RegisterObject(const char* name, IScriptObject* object) {
  try {
    // Held while it is stored: an object handed over at count 0 is freed when storing fails.
    sobject<IScriptObject> held(object);
    return registry_.SetObject(name, object);
  } catch (...) {
    platform::Trace("RegisterObject %s failed: %s", name ? name : "", FailureText());
    return nullptr;
  }
}

void vyscriptImpl::RegisterFunction(const char* name, NativeFunction function) {
  try {
    registry_.SetNative(name, function);
  } catch (...) {
    platform::Trace("RegisterFunction %s failed: %s", name ? name : "", FailureText());
  }
}

int32_t vyscriptImpl::RunInContext(IScriptUnknown* module, IScriptString* output, IScriptOutput* pieces,
                                   IScriptString* error) {
  try {
    CScriptContext context(&registry_);
    context.SetOutputPieces(pieces);
    return context.Execute(module, output, error);
  } catch (...) {
    Report(error, FailureText());
    return 1;
  }
}

int32_t vyscriptImpl::Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) {
  return RunInContext(module, output, nullptr, error);
}

int32_t vyscriptImpl::LimitResult(int32_t result, const RunTimeLimit& limit, const PageMemoryBound& bound) {
  if (result != 0 && bound.Exceeded()) return 3;
  return result != 0 && limit.Passed() ? 2 : result;
}

int32_t vyscriptImpl::ExecuteLimited(IScriptUnknown* module, IScriptString* output, IScriptString* error,
                                     int32_t limitMs, int64_t memoryBytes) {
  RunTimeLimit limit(limitMs);
  PageMemoryBound bound(memoryBytes, base_);
  return LimitResult(RunInContext(module, output, nullptr, error), limit, bound);
}

int32_t vyscriptImpl::ExecuteMetered(IScriptUnknown* module, IScriptOutput* output, IScriptString* error,
                                     int32_t limitMs, PageMemoryMeter* meter) {
  RunTimeLimit limit(limitMs);
  PageMemoryBound bound(meter, base_);
  return LimitResult(RunInContext(module, nullptr, output, error), limit, bound);
}

IScriptUnknown* vyscriptImpl::Compile(IScriptString* source, IScriptString* error) {
  try {
    try {
      CScriptContext context(&registry_, &CompilePage);
      return context.Compile(source);
    } catch (IScriptObject* thrown) {
      // An object thrown with count 0 dies with this holder.
      sobject<IScriptObject> held(thrown);
      sstring text = ValueText(VmObject(thrown));
      Report(error, text.c_str());
      return nullptr;
    }
  } catch (...) {
    Report(error, FailureText());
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

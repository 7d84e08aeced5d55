// Compiling real pages through the compile driver and running them, for the generator tests.
#pragma once

#include <optional>
#include <string>

#include "common/counted.h"
#include "common/script_exception.h"
#include "common/sstring.h"
#include "libs/base/vybase_root.h"
#include "script/compiler/compile_driver.h"
#include "script/runtime/builtin_registration.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/script_context.h"
#include "tests/script/runtime/tree_builder.h"

namespace codegen {

// The engine's natives, "stringbuffer" and the VyBase classes, as a loaded engine has them.
inline const ScriptRegistry* EngineRegistry() {
  static const ScriptRegistry* registry = [] {
    auto* made = new ScriptRegistry;
    RegisterBuiltins(*made, LibraryRoots{VybaseRoot(), nullptr, nullptr});
    return made;
  }();
  return registry;
}

// What a failed compilation threw: a compile error has a position, the exception object none.
struct Refusal {
  bool isCompileError = false;
  int32_t line = 0;
  int32_t column = 0;
  std::string message;
};

// A compiled module, or why there is none.
struct Compiled {
  sobject<CMetaModule> module;
  std::optional<Refusal> refusal;
};

inline Compiled CompileSource(const std::string& source, const ScriptRegistry* registry = EngineRegistry()) {
  Compiled compiled;
  // Always a string object, so that an empty page is an empty text, not a null one.
  sstring text;
  text.AssignPointer(NewTextObject(source.c_str()));
  CScriptContext context(registry, &CompilePage);
  try {
    IScriptUnknown* handle = context.Compile(text.get());
    compiled.module = CMetaModule::FromHandle(handle);
  } catch (CCompileException* error) {
    sobject<CCompileException> held(error);
    compiled.refusal = Refusal{true, error->GetLine(), error->GetColumn(), error->GetMessage().c_str()};
  } catch (IScriptObject* error) {
    sobject<IScriptObject> held(error);
    auto* exception = dynamic_cast<IScriptException*>(error);
    compiled.refusal = Refusal{false, 0, 0, exception ? exception->GetDescription() : "?"};
  }
  return compiled;
}

// Runs a module in a fresh context, as the runtime tests do.
inline testtree::RunResult RunModule(CMetaModule* module, const ScriptRegistry* registry = EngineRegistry()) {
  return testtree::RunModule(module, registry);
}

// The output of a page that must compile and run without error; the refusal or the
// error text otherwise, so a failing case shows why.
inline std::string Output(const std::string& source, const ScriptRegistry* registry = EngineRegistry()) {
  Compiled compiled = CompileSource(source, registry);
  if (compiled.refusal) return "refused: " + compiled.refusal->message;
  if (!compiled.module) return "no module";
  testtree::RunResult run = RunModule(compiled.module.get(), registry);
  if (run.result != 0) return "failed: " + run.error;
  return run.output;
}

}  // namespace codegen

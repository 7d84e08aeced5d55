// Both forms of one page, run through the same compile, run, save and load steps the engine root uses.
#include "tests/script/forms/forms_check.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/script_string_impl.h"
#include "common/sstring.h"
#include "common/value_conversions.h"
#include "common/vm_data.h"
#include "libs/base/vybase_root.h"
#include "script/compiler/compile_driver.h"
#include "script/runtime/builtin_registration.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/module_image.h"
#include "script/runtime/script_context.h"
#include "tests/support/test_access.h"

namespace forms {
namespace {

// The engine's natives, "stringbuffer" and the VyBase classes, as a loaded engine has them.
const ScriptRegistry* Registry() {
  // Built on first use by a function-local static, which C++ initializes exactly once even when
  // threads reach it together; the registry is never deleted. Engine strings are switched on
  // before the builtins register.
  static const ScriptRegistry* registry = [] {
    sstring::UseEngineStrings(true);
    auto* made = new ScriptRegistry;
    RegisterBuiltins(*made, LibraryRoots{VybaseRoot(), nullptr, nullptr});
    return made;
  }();
  return registry;
}

// An object echoed as text shows its address, which differs from run to run. Two
// addresses may stand side by side: the first ends where the second's "0x" starts.
std::string WithoutAddresses(const std::string& text) {
  // Matches "0x" and 6 to 12 lowercase hex digits, refusing any digit where a new "0x" begins. For
  // "0x1234560xabcdef", the first match stops before the second "0", giving "0x?0x?" rather than
  // one long match.
  static const std::regex address("0x(?:(?!0x)[0-9a-f]){6,12}");
  return std::regex_replace(text, address, "0x?");
}

}  // namespace

// The page text goes into an engine text object and compiles in a context given CompilePage. A
// failed compile throws an IScriptObject*, which is held in an sobject while its text is copied
// into why; the empty result then means no module.
sobject<CMetaModule> CompileModule(const std::string& source, std::string* why) {
  sstring text;
  text.AssignPointer(NewTextObject(source.c_str()));
  CScriptContext context(Registry(), &CompilePage);
  try {
    return sobject<CMetaModule>(CMetaModule::FromHandle(context.Compile(text.get())));
  } catch (IScriptObject* error) {
    sobject<IScriptObject> held(error);
    *why = ValueText(VmObject(error)).c_str();
    return {};
  }
}

// plain selects the plain tree through VY_PLAIN_TREE, set for this run and removed afterwards; the
// variable is process-wide, so it also holds for any run under way at the same time. The missed
// count is read before the context is destroyed at the end of the block. Addresses are stripped
// from output and error so that runs compare by text.
Run RunOn(CMetaModule* module, bool plain, int32_t* missed) {
  if (plain) setenv("VY_PLAIN_TREE", "1", 1);
  sstring output;
  output.AssignPointer(NewTextObject(nullptr));
  sstring error;
  error.AssignPointer(NewTextObject(nullptr));
  Run run;
  {
    CScriptContext context(Registry());
    run.result = context.Execute(module->Handle(), output.get(), error.get());
    if (missed) *missed += TestAccess::MissedPlaces(context);
  }
  if (plain) unsetenv("VY_PLAIN_TREE");
  run.output = WithoutAddresses(TextOf(output.get()));
  run.error = WithoutAddresses(TextOf(error.get()));
  return run;
}

namespace {

std::vector<uint8_t> Image(const CMetaModule* module) {
  const int32_t size = SaveModuleImage(module, nullptr, 0);
  // A size of 0 or less, or a write returning another count, gives an empty image, which Compare
  // reads as a module that does not save.
  std::vector<uint8_t> image(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0 && SaveModuleImage(module, image.data(), size) != size) image.clear();
  return image;
}

std::string Describe(const char* what, const Run& run) {
  return std::string(what) + ": result " + std::to_string(run.result) + "\n--- output\n" + run.output +
         "\n--- error\n" + run.error + "\n";
}

// The first difference ends the check. The image is taken before any run. The executable form
// runs, counting missed places, and then the plain tree runs, and running must not change the
// image. The loaded module must match the compiled executable run on both forms and save the same
// bytes. Only then is the missed count judged. failed records whether the executable run ended in
// an error.
std::string Compare(CMetaModule* module, bool* failed) {
  const std::vector<uint8_t> image = Image(module);
  if (image.empty()) return "the compiled module does not save\n";

  int32_t missed = 0;
  const Run linked = RunOn(module, false, &missed);
  *failed = linked.result != 0;
  const Run plain = RunOn(module, true);
  if (!(linked == plain)) return Describe("executable form", linked) + Describe("plain tree", plain);
  if (Image(module) != image) return "the image bytes changed after the runs\n";

  sobject<CMetaModule> loaded(LoadModuleImage(image.data(), static_cast<int32_t>(image.size())));
  if (!loaded) return "the saved image does not load\n";
  for (const bool onPlain : {false, true}) {
    const Run again = RunOn(loaded.get(), onPlain, &missed);
    if (!(again == linked)) {
      return Describe("compiled, executable form", linked) + Describe(onPlain ? "loaded, plain tree" : "loaded, executable form", again);
    }
  }
  if (Image(loaded.get()) != image) return "the loaded module saves other bytes\n";
  if (missed) return "the executable form missed " + std::to_string(missed) + " variable places\n";
  return {};
}

}  // namespace

Verdict CheckForms(const std::string& source) {
  Verdict verdict;
  sobject<CMetaModule> module = CompileModule(source, &verdict.compileError);
  // A page that does not compile returns with compiled false and an empty mismatch.
  if (!module) return verdict;
  verdict.compiled = true;
  verdict.mismatch = Compare(module.get(), &verdict.failed);
  return verdict;
}

}  // namespace forms

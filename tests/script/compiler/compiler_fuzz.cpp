// libFuzzer target over the lexer, the parser and the code generator; built by scripts/fuzz-compiler.sh, not by CMake.
// The pages are not run: one made of raw bytes may loop for ever, and nothing bounds a run.
// tests/script/forms/ runs generated pages, which always end, on both forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler_dump.h"
#include "script/compiler/code_generator.h"
#include "script/compiler/lexer.h"
#include "script/compiler/tree_builder.h"
#include "script/runtime/builtin_registration.h"
#include "script/runtime/compile_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The page is a zero-terminated string: an embedded zero ends it early, as for the engine.
  std::string source(reinterpret_cast<const char*>(data), size);
  TLex lex;
  try {
    if (!lex.Tokenize(source.c_str())) return 0;
    TTreeBuilder builder(&lex.Tokens());
    if (!builder.Build()) return 0;
    // Walking the whole tree reads every element, item and token text.
    DumpElem(builder.Module().get());
    // The generator as the engine runs it, with the natives and "stringbuffer" registered.
    static const ScriptRegistry* registry = [] {
      auto* made = new ScriptRegistry;
      RegisterBuiltins(*made, LibraryRoots{});
      return made;
    }();
    TTreeBuilderEx generator(registry);
    generator.GenerateModule(builder.Module());
    // And linked, as the engine does before it runs a page.
    generator.module->Link();
  } catch (IScriptObject* error) {
    // Compile errors and the generator's two exception objects alike.
    error->AddRef();
    error->Release();
  }
  return 0;
}

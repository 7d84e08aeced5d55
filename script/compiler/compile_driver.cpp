// The compile driver: the three stages of the compiler, one after the other, on the caller's thread.
#include "script/compiler/compile_driver.h"

#include "script/compiler/code_generator.h"
#include "script/compiler/lexer.h"
#include "script/compiler/tree_builder.h"
#include "script/runtime/script_context.h"

IScriptUnknown* CompilePage(CScriptContext& context, IScriptString* source) {
  const char* text = source ? source->c_str() : nullptr;
  // Declared in this order so that they go generator first, lexer last, also when a stage throws.
  TLex lex;
  if (!lex.Tokenize(text)) return nullptr;
  TTreeBuilder parser(&lex.Tokens());
  if (!parser.Build()) return nullptr;
  // Each stage's output stands on its own, so a large page holds one stage's form at a time.
  lex.ReleaseTokens();
  TTreeBuilderEx generator(context.GetRegistry());
  generator.GenerateModule(parser.Module());
  generator.elemModule.Reset();
  parser.ReleaseModule();
  generator.module->Link();
  return AtCountZero(generator.module.Leak())->Handle();
}

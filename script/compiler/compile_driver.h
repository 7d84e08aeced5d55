// The compile driver: page source through the lexer, the parser and the code generator to a module.
#pragma once

#include "common/script_object.h"

class CScriptContext;

// The module's handle with count 0, or null for a null source; compile errors are thrown
// (CCompileException* or, for two generator refusals, the exception object).
IScriptUnknown* CompilePage(CScriptContext& context, IScriptString* source);

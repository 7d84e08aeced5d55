// Name look-ups the parser and the code generator share: the page's functions and classes,
// and the engine registry's predefined objects and native functions.
#pragma once

#include "common/counted.h"
#include "common/sstring.h"
#include "script/compiler/elements.h"

class ScriptRegistry;

// The first of the page's functions (classes) with exactly that name; empty when none.
sobject<IElemFunction> FindFunction(const IElemModule* module, const char* name);
sobject<IElemClass> FindClass(const IElemModule* module, const char* name);

// Read as the registry stands now; a null registry holds nothing.
bool IsPredefinedObject(const ScriptRegistry* registry, const sstring& name);
bool IsNativeFunction(const ScriptRegistry* registry, const sstring& name);

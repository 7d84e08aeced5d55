// Filling the registry when the engine loads: its natives, then the predefined objects.
#pragma once

#include "script/runtime/library_roots.h"
#include "script/runtime/registry.h"

// The twelve natives of the engine.
void RegisterNativeFunctions(ScriptRegistry& registry);
// "stringbuffer", then the class objects of every root that is present.
void RegisterPredefinedObjects(ScriptRegistry& registry, const LibraryRoots& roots);
// Both, natives first.
void RegisterBuiltins(ScriptRegistry& registry, const LibraryRoots& roots);

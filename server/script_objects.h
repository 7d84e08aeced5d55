// The server's script globals, made known to the engine when the library is initialised.
#pragma once

#include "common/contracts/vyscript.h"

// One new instance of each, in the order of registration, then the function FixUrl; a later
// call replaces them.
void RegisterScriptObjects(vyscript* engine);
// Takes them back before this library unloads: the engine may outlive it, and its code must
// not release an object whose code is gone.
void UnregisterScriptObjects(vyscript* engine);

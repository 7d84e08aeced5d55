// The library's only export and the root it hands out, built when the library loads.
#include "script/vyscript_root.h"

namespace {

// Any address inside this library: its folder is where the sibling libraries are.
void Anchor() {}

vyscriptImpl g_root(reinterpret_cast<const void*>(&Anchor));

}  // namespace

VY_EXPORT vyscript* get_vyscript() { return &g_root; }

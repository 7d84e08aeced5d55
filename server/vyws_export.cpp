// The library's only export and the root it hands out, built when the library loads.
#include "server/vyws_root.h"

namespace {

// Any address inside this library: its folder is where the sibling libraries are.
void Anchor() {}

CVyWS g_root(reinterpret_cast<const void*>(&Anchor));

}  // namespace

VY_EXPORT vyws* get_vyws() { return &g_root; }

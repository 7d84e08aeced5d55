// Releasing the values a collection held without nesting one collection's end inside
// another's without bound: a page can chain arrays and maps a million deep (each
// holding the next), and freeing the first would otherwise recurse down the chain
// until the thread's stack runs out.
#pragma once

#include <vector>

#include "common/vm_data.h"

// Releases the values and empties the vector. Beyond a fixed depth of collections
// being released inside one another on this thread, the values wait in a queue that
// the outermost release empties, so the order of ends changes only past that depth.
void ReleaseValues(std::vector<VmDataImpl>& values);

// Releasing the values a collection held, kept shallow on the stack by NestedRelease
// however deep a chain of arrays and maps runs.
#pragma once

#include <vector>

#include "common/vm_data.h"

// Releases the values and empties the vector, or past NestedRelease's depth sets
// them aside for the outermost release.
void ReleaseValues(std::vector<VmDataImpl>& values);

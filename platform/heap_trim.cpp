#include "platform/heap_trim.h"

#include <malloc.h>

namespace platform {

void TrimHeap() { malloc_trim(0); }

}  // namespace platform

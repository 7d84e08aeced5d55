// Bytes from the system's random source.
#pragma once

#include <cstddef>

namespace platform {

// False when the system has no random bytes to give; the caller then uses its fallback.
bool RandomBytes(void* out, size_t size);

}  // namespace platform

// Saving a compiled module as the bytes of a compiled page, and loading it again.
#pragma once

#include <cstdint>

class CMetaModule;

// The module read from an image, with count 0; null when the digest does not
// match, the leading object is not a module or the image is malformed (which
// traces "error on load module:" and the reason).
CMetaModule* LoadModuleImage(const uint8_t* bytes, int32_t length);

// Writes the image of module (none for null) into buffer and gives its size; with
// no buffer only gives the size needed. 0 when the image does not fit the capacity
// or cannot be written.
int32_t SaveModuleImage(const CMetaModule* module, uint8_t* buffer, int32_t capacity);

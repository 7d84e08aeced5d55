// Identifier texts: a GUID printed as six numbers, the last two groups taken
// from the tail bytes as little-endian numbers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "common/sstring.h"
#include "platform/guid.h"

using GuidNumbers = std::array<uint32_t, 6>;

GuidNumbers GuidToNumbers(const platform::Guid& guid);
// When no GUID can be had: six draws of the C run-time's generator, each seeded
// with the tick count read anew plus its index.
GuidNumbers FallbackGuidNumbers(const std::function<uint32_t()>& tickCount);
// "%08X-%04X-%04X-%04X-%04X%08X": 36 characters, upper case, no braces.
sstring FormatGuidNumbers(const GuidNumbers& numbers);
// A new identifier text, from random bytes or else from the fallback.
sstring NewGuidText();

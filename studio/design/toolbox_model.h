// What the toolbox shows and what its drags carry: the designable definitions
// grouped by category, their icon files, and the drag token that names a
// definition by process and index instead of by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "studio/model/control_definitions.h"

extern const char* const kToolboxDragFormat;
extern const char* const kDefaultCategory;

struct ToolboxEntry {
  int32_t definition = -1;  // index in the loaded definitions
  sstring displayName;
  sstring iconPath;  // empty when the definition names no icon
};

struct ToolboxCategory {
  sstring name;
  std::vector<ToolboxEntry> entries;
};

// Categories in order of first appearance; definitions with "designable" exactly "0" are left out.
std::vector<ToolboxCategory> BuildToolbox(const ControlDefinitions& definitions, const sstring& iconFolder);

// Eight bytes: this process's id and the definition index, little-endian.
std::string EncodeDragToken(int32_t definition);
// The definition a token names; empty for a token of another process, of the wrong size,
// or with an index outside the definitions.
xobject<SConfig::SBody> DecodeDragToken(const void* data, size_t size, const ControlDefinitions& definitions);

/*
 * Builds the toolbox's category lists from the loaded control definitions and encodes the drag
 * payload that carries a definition between views. A token is the process id followed by the
 * definition index, each written as four little-endian bytes. Decoding rejects tokens from any
 * other process, so a drop that came from another running instance yields no definition.
 */
#include "studio/design/toolbox_model.h"

#include <unistd.h>

const char* const kToolboxDragFormat = "Vyrkel_Studio_DragFormat__";
const char* const kDefaultCategory = "未分组";

namespace {

constexpr size_t kTokenSize = 8;

void PutUint32(std::string& out, uint32_t value) {
  // The lowest byte comes first, so 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t GetUint32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

std::vector<ToolboxCategory> BuildToolbox(const ControlDefinitions& definitions, const sstring& iconFolder) {
  std::vector<ToolboxCategory> categories;
  for (int32_t i = 0; i < definitions.GetCount(); ++i) {
    const xobject<SConfig::SBody> definition = definitions.GetAt(i);
    if (!definition || definition->GetAttr("designable") == "0") continue;
    sstring name = definition->GetAttr("cat");
    if (name.empty()) name = kDefaultCategory;
    ToolboxCategory* category = nullptr;
    // Categories are matched by exact name with a linear search; the first definition that names a
    // category fixes its place in the list.
    for (ToolboxCategory& existing : categories) {
      if (existing.name == name) category = &existing;
    }
    if (!category) category = &categories.emplace_back(ToolboxCategory{name, {}});
    ToolboxEntry entry;
    // The entry keeps the definition's index, not the body, and that index is what EncodeDragToken
    // puts in the token.
    entry.definition = i;
    entry.displayName = definition->GetAttr("displayname");
    const sstring icon = definition->GetAttr("icon");
    // This is plain concatenation, so the folder must carry its own trailing separator.
    if (!icon.empty()) entry.iconPath = sstring::ConcatCStr(iconFolder, icon.c_str());
    category->entries.push_back(entry);
  }
  return categories;
}

std::string EncodeDragToken(int32_t definition) {
  std::string token;
  PutUint32(token, static_cast<uint32_t>(getpid()));
  PutUint32(token, static_cast<uint32_t>(definition));
  return token;
}

xobject<SConfig::SBody> DecodeDragToken(const void* data, size_t size, const ControlDefinitions& definitions) {
  if (!data || size != kTokenSize) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (GetUint32(bytes) != static_cast<uint32_t>(getpid())) return {};
  const uint32_t index = GetUint32(bytes + 4);
  // The index is compared unsigned, so a negative index passed to EncodeDragToken wraps to a large
  // value and is rejected here.
  if (index >= static_cast<uint32_t>(definitions.GetCount())) return {};
  return definitions.GetAt(static_cast<int32_t>(index));
}

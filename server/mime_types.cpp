/*
 * Loads a tab-separated table of extensions and content types into a vector sorted in strcmp
 * order, and answers lookups by binary search in that same order. Both functions must compare the
 * same way, or lower_bound would miss entries.
 */
#include "server/mime_types.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/regular_file.h"

namespace {

bool ExtensionLess(const MimeEntry& a, const MimeEntry& b) {
  return std::strcmp(a.extension.c_str(), b.extension.c_str()) < 0;
}

}  // namespace

bool LoadMimeTypes(std::vector<MimeEntry>& table, const char* path) {
  std::string bytes;
  if (!ReadRegularFile(path, LastLink::kFollow, &bytes)) return false;
  table.clear();
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = bytes.substr(start, end - start);
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    // A line with no tab, an empty extension or an empty type is dropped; only the first tab
    // splits the line, so a type may hold further tabs.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    table.push_back({line.substr(0, tab).c_str(), line.substr(tab + 1).c_str()});
  }
  // A last line without a line feed adds nothing.
  std::stable_sort(table.begin(), table.end(), ExtensionLess);
  return true;
}

const char* GetMimeType(const std::vector<MimeEntry>& table, const char* extension) {
  if (extension == nullptr) return "text/plain";
  // Compared with the text itself: a key entry would copy it for every request.
  auto found = std::lower_bound(table.begin(), table.end(), extension, [](const MimeEntry& entry, const char* text) {
    return std::strcmp(entry.extension.c_str(), text) < 0;
  });
  if (found == table.end() || std::strcmp(found->extension.c_str(), extension) != 0) return "text/plain";
  return found->type.c_str();
}

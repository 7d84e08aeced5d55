#include "http/handler_table.h"

#include <cstring>

#include "common/sstring.h"

void CHandlerTable::Add(const char* extension, FileHandler handler) {
  if (extension == nullptr || *extension == 0) return;
  size_t length = std::strlen(extension);
  // A cut extension would serve files its handler was never meant for.
  if (length >= static_cast<size_t>(kExtensionSize)) return;
  for (Entry& entry : entries_) {
    if (entry.extension[0] != 0) continue;
    std::memcpy(entry.extension, extension, length + 1);
    entry.handler = handler;
    return;
  }
}

FileHandler CHandlerTable::Find(const char* extension) const {
  if (extension == nullptr) return nullptr;
  FileHandler any = nullptr;
  for (const Entry& entry : entries_) {
    if (entry.extension[0] == 0) continue;
    if (CompareTextNoCase(entry.extension, extension) == 0) return entry.handler;
    if (std::strcmp(entry.extension, "*") == 0) any = entry.handler;
  }
  return any;
}

#include "http/handler_table.h"

#include <cstring>

namespace {

// Equal but for the case of ASCII letters, as the "C" locale compares; asked of every
// request twice, so without a call per byte.
bool SameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a);
    const unsigned char y = static_cast<unsigned char>(*b);
    if (x == y) {
      if (x == 0) return true;
      continue;
    }
    const unsigned char lower = static_cast<unsigned char>(x | 0x20);
    if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
  }
}

}  // namespace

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

const CHandlerTable::Entry* CHandlerTable::FindEntry(const char* extension) const {
  if (extension == nullptr) return nullptr;
  const Entry* any = nullptr;
  for (const Entry& entry : entries_) {
    if (entry.extension[0] == 0) continue;
    if (SameIgnoringCase(entry.extension, extension)) return &entry;
    if (entry.extension[0] == '*' && entry.extension[1] == 0) any = &entry;
  }
  return any;
}

FileHandler CHandlerTable::Find(const char* extension) const {
  const Entry* entry = FindEntry(extension);
  return entry != nullptr ? entry->handler : nullptr;
}

bool CHandlerTable::SetQuick(const char* extension, FileHandler quick) {
  if (extension == nullptr || *extension == 0) return false;
  for (Entry& entry : entries_) {
    if (entry.extension[0] != 0 && std::strcmp(entry.extension, extension) == 0) {
      entry.quick = quick;
      return true;
    }
  }
  return false;
}

FileHandler CHandlerTable::FindQuick(const char* extension) const {
  const Entry* entry = FindEntry(extension);
  return entry != nullptr ? entry->quick : nullptr;
}

bool CHandlerTable::HasQuick() const {
  for (const Entry& entry : entries_) {
    if (entry.extension[0] != 0 && entry.quick != nullptr) return true;
  }
  return false;
}

/*
 * Holds up to ten file handlers, each with an optional quick form, in a fixed array where an empty
 * extension marks a free slot. Find and FindQuick both go through FindEntry, so a quick form is
 * looked up on the same entry that Find picks.
 */
#include "http/handler_table.h"

#include <cstring>

#include "platform/letter_case.h"

void CHandlerTable::Add(const char* extension, FileHandler handler) {
  if (extension == nullptr || *extension == 0) return;
  size_t length = std::strlen(extension);
  // A cut extension would serve files its handler was never meant for.
  if (length >= static_cast<size_t>(kExtensionSize)) return;
  for (Entry& entry : entries_) {
    if (entry.extension[0] != 0) continue;
    // The length is under kExtensionSize here, so the zero byte fits as well.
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
    if (platform::EqualNoCase(entry.extension, extension)) return &entry;
    // Each later "*" entry replaces the one remembered, and an exact match returns at once even
    // when a "*" entry came before it.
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
    // This match is exact, case included, unlike the one in FindEntry.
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

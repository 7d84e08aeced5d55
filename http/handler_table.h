// The file handlers by extension: ten entries, compared ignoring case, "*" the fallback.
#pragma once

#include "common/contracts/vyhttp.h"

class CHandlerTable {
 public:
  static constexpr int kEntries = 10;
  static constexpr int kExtensionSize = 128;

  // Takes the first free entry. Ignored for an absent or empty extension, one longer
  // than the field holds, or a full table; a repeated extension takes a second entry.
  void Add(const char* extension, FileHandler handler);
  // The first entry with the extension, else the last "*" entry, else null. Free
  // entries are skipped, so "*" also serves the empty extension (a path ending in ".").
  FileHandler Find(const char* extension) const;
  // Gives the first entry with the extension its quick form; false when there is none.
  bool SetQuick(const char* extension, FileHandler quick);
  // The quick form of the entry Find chooses; null when it has none.
  FileHandler FindQuick(const char* extension) const;
  bool HasQuick() const;

 private:
  struct Entry {
    char extension[kExtensionSize];  // empty: free
    FileHandler handler;
    FileHandler quick;
  };
  const Entry* FindEntry(const char* extension) const;

  Entry entries_[kEntries] = {};
};

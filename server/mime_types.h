// The table of content types by file extension, read from "mime_types.txt".
#pragma once

#include <vector>

#include "common/sstring.h"

struct MimeEntry {
  sstring extension;
  sstring type;
};

// Replaces the table by the file's lines "extension<TAB>type", sorted by extension so
// that lookups can halve. False when the file cannot be read.
bool LoadMimeTypes(std::vector<MimeEntry>& table, const char* path);
// The type of an extension, matched byte for byte; "text/plain" when absent.
const char* GetMimeType(const std::vector<MimeEntry>& table, const char* extension);

// Page sources and compiled pages on disk.
#pragma once

#include <string>

// Compiled pages carry the extension vyhc (any case).
bool IsImagePath(const std::string& path);
// The compiled page beside a source: its extension replaced by vyhc.
std::string ImagePathFor(const std::string& source);
// False when the file cannot be read whole.
bool ReadWholeFile(const std::string& path, std::string* bytes);
// Written to a temporary file and renamed over the target, so a reader never sees
// half a page.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

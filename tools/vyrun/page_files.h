// Page sources and compiled pages on disk.
#pragma once

#include <string>

// Compiled pages carry the extension vyhc (any case).
bool IsImagePath(const std::string& path);
// The compiled page beside a source: its extension replaced by vyhc.
std::string ImagePathFor(const std::string& source);
// True for a file longer than the engine can take: it counts a page's bytes in an int32.
bool IsTooLargeForAPage(const std::string& path);
// False when the file cannot be read whole.
bool ReadWholeFile(const std::string& path, std::string* bytes);
// Written to a new temporary file of its own and renamed over the target, so a reader
// never sees half a page and nothing already in the folder is written through.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

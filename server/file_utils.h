// Small tests and cuts of file paths that the resolver and the handlers share. Both
// separators, "/" and "\\", end a path's last name.
#pragma once

#include <cstddef>

// Room for the longest extension GetFileExtension gives and its terminating zero.
constexpr size_t kExtensionSize = 19;

// A file or folder at the path, whatever the access rights.
bool FileExists(const char* path);
// The lower-cased text after the last "." of the last name; empty when that name has no
// "." or the extension is longer than 18 characters. A path without "." or separator
// counts as its own extension.
void GetFileExtension(const char* path, char (&extension)[kExtensionSize]);
// The text after the last "." of the last name, as written; empty when there is none.
const char* SplitExtension(const char* path);

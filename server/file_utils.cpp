/*
 * Reads extensions from path texts by walking back from the end and stopping at the first dot or
 * separator.
 */
#include "server/file_utils.h"

#include <cstring>

#include "platform/file.h"

bool FileExists(const char* path) { return platform::PathExists(path); }

void GetFileExtension(const char* path, char (&extension)[kExtensionSize]) {
  extension[0] = 0;
  if (path == nullptr) return;
  const char* end = path + std::strlen(path);
  const char* start = path;
  // "web/Index.HTM" stops at the dot and gives "htm", while a separator met first leaves the
  // extension empty.
  for (const char* p = end; p > path; --p) {
    char c = p[-1];
    if (c == '\\' || c == '/') return;
    if (c == '.') {
      start = p;
      break;
    }
  }
  size_t length = static_cast<size_t>(end - start);
  if (length >= kExtensionSize) return;
  for (size_t i = 0; i < length; ++i) {
    char c = start[i];
    extension[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  extension[length] = 0;
}

const char* SplitExtension(const char* path) {
  if (path == nullptr) return "";
  const char* end = path + std::strlen(path);
  for (const char* p = end; p > path; --p) {
    char c = p[-1];
    if (c == '\\' || c == '/') break;
    if (c == '.') return p;
  }
  // The result points into the path itself, at its terminating zero when there is no extension.
  return end;
}


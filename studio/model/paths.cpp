/*
 * Each helper first turns its input into "/" form and then works from the last "/" or "." that
 * ReverseFind reports. FolderOf is the base that the relative and joined forms build on. Letter
 * case is ignored only when testing whether a path lies inside a folder.
 */
#include "studio/model/paths.h"

#include <string>

#include "platform/codepage.h"
#include "platform/letter_case.h"

sstring NormalizeSlashes(const sstring& path) {
  std::string normal = path.c_str();
  platform::ToForwardSlashes(normal);
  return sstring(normal.c_str());
}

sstring FolderOf(const sstring& path) {
  const sstring normal = NormalizeSlashes(path);
  const int slash = normal.ReverseFind("/");
  // With no slash the whole path becomes the folder, so "a.ui" gives "a.ui/".
  if (slash < 0) return sstring::ConcatCStr(normal, "/");
  return sstring::Left(normal.c_str(), slash + 1);
}

sstring PathRelativeToFolderOf(const sstring& basePath, const sstring& path) {
  const sstring folder = FolderOf(basePath);
  const sstring normal = NormalizeSlashes(path);
  // Only a leading match: a folder name met further along the path is not this folder.
  const int length = folder.GetLength();
  // The path must be strictly longer than the folder: base "/p/x.b" gives folder "/p/", so
  // "/P/a.ui" yields "a.ui", while "/p/" itself comes back whole.
  if (normal.GetLength() > length && platform::EqualNoCase(normal.View().substr(0, static_cast<size_t>(length)), folder.View())) {
    return sstring(normal.c_str() + length);
  }
  return normal;
}

sstring PathInFolderOf(const sstring& path, const sstring& name) {
  return sstring::Concat(FolderOf(path), NormalizeSlashes(name));
}

bool IsAbsolutePath(const sstring& path) {
  const char* text = path.c_str();
  return text[0] == '/' || text[0] == '\\';
}

std::vector<sstring> SplitText(const sstring& text, const sstring& separator) {
  std::vector<sstring> pieces;
  text.Split(separator, pieces);
  return pieces;
}

sstring WithoutExtension(const sstring& path) {
  const sstring normal = NormalizeSlashes(path);
  const int dot = normal.ReverseFind(".");
  // A dot before the last slash belongs to a folder, so "d.v/f" comes back unchanged.
  if (dot < 0 || dot < normal.ReverseFind("/")) return normal;
  return sstring::Left(normal.c_str(), dot);
}

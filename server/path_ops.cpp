/*
 * Works on paths as std::string pieces split at "/" after backslashes are turned into slashes, and
 * hands the results back as sstring. ResolvePath walks rel's pieces using JoinPath and ParentPath,
 * and RelativePath drops the leading pieces that two paths share.
 */
#include "server/path_ops.h"

#include <string>
#include <vector>

#include "common/script_exception.h"
#include "platform/codepage.h"

namespace {

std::string Slashed(const sstring& path) {
  std::string text = path.c_str();
  platform::ToForwardSlashes(text);
  return text;
}

// Keeps empty pieces.
std::vector<std::string> Pieces(const std::string& path) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // For example, "/a//b/" gives "", "a", "", "b" and "".
  for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', start)) {
    pieces.push_back(path.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(path.substr(start));
  return pieces;
}

}  // namespace

sstring JoinPath(const sstring& a, const sstring& b) {
  if (a.empty()) return b;
  std::string joined = a.c_str();
  if (joined.back() != '/') joined += '/';
  joined += b.c_str();
  return sstring(joined.c_str());
}

sstring ParentPath(const sstring& path) {
  std::string text = Slashed(path);
  size_t last = text.rfind('/');
  // A trailing slash is stepped over first: "/x/a/b/" cuts at the slash before "b" and gives
  // "/x/a".
  if (last != std::string::npos && last + 1 == text.size()) {
    if (last == 0) ThrowError("error");
    last = text.rfind('/', last - 1);
    if (last == std::string::npos) ThrowError("error");
  }
  text.resize(last == std::string::npos ? 0 : last);
  // This refuses "a" from "a/b" and "" from "/a/b", so ".." cannot climb past the first folder.
  if (text.find('/') == std::string::npos) ThrowError("error");
  return sstring(text.c_str());
}

sstring ResolvePath(const sstring& base, const sstring& rel) {
  sstring path = base;
  for (const std::string& piece : Pieces(Slashed(rel))) {
    if (piece == "..") path = ParentPath(path);
    else if (!piece.empty() && piece != ".") path = JoinPath(path, sstring(piece.c_str()));
  }
  return path;
}

sstring RelativePath(const sstring& from, const sstring& to) {
  std::vector<std::string> folders = Pieces(Slashed(from));
  // The last piece of from is its file name, not a folder.
  folders.pop_back();
  const std::vector<std::string> target = Pieces(Slashed(to));
  size_t common = 0;
  while (common < folders.size() && common < target.size() &&
         CompareTextNoCase(folders[common].c_str(), target[common].c_str()) == 0) {
    ++common;
  }
  std::vector<std::string> result(folders.size() - common, "..");
  result.insert(result.end(), target.begin() + static_cast<std::ptrdiff_t>(common), target.end());
  // When to is from's own folder nothing is left, so its last piece stands for it: from "/a/b/f"
  // and to "/a/b" give "b".
  if (result.empty()) result.push_back(target.back());
  std::string joined;
  for (const std::string& piece : result) joined += (joined.empty() ? "" : "/") + piece;
  return sstring(joined.c_str());
}

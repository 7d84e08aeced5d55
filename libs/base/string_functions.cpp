// Text functions over the common library's string operations.
#include "libs/base/string_functions.h"

#include <utility>


namespace text_functions {

int Find(const sstring& s, const sstring& pattern, int start) {
  if (s.empty() || pattern.empty()) return -1;
  return s.Find(pattern.c_str(), start);
}

sstring Replace(const sstring& s, const sstring& from, const sstring& to) {
  sstring result = s;
  result.Replace(from.c_str(), to.c_str());
  return result;
}

sstring Left(const sstring& s, int n) { return s.Head(n); }
sstring Right(const sstring& s, int n) { return s.Right(n); }
sstring Mid(const sstring& s, int start, int count) { return s.Mid(start, count); }
sstring ToLower(sstring s) { return std::move(s.ToLower()); }
sstring ToUpper(sstring s) { return std::move(s.ToUpper()); }

sstring TrimLeft(sstring s) { return std::move(s.TrimLeftIfSpace()); }
sstring TrimRight(sstring s) { return std::move(s.TrimRightIfSpace()); }
sstring Trim(sstring s) { return std::move(s.TrimLeftIfSpace().TrimRightIfSpace()); }

}  // namespace text_functions

// Text functions over the common library's string operations.
#include "libs/base/string_functions.h"

#include <algorithm>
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

std::string_view Left(std::string_view s, int n) {
  if (n <= 0) return {};
  return s.substr(0, static_cast<size_t>(n));
}

std::string_view Right(std::string_view s, int n) {
  if (n <= 0) return {};
  const size_t count = static_cast<size_t>(n);
  return count >= s.size() ? s : s.substr(s.size() - count);
}

std::string_view Mid(std::string_view s, int start, int count) {
  const int len = static_cast<int>(s.size());
  if (len == 0) return {};
  start = std::clamp(start, 0, len);
  count = std::clamp(count, 0, len);  // callers never pass more; keep the read in bounds
  if (start + count > len) start = len - count;
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}
sstring ToLower(sstring s) { return std::move(s.ToLower()); }
sstring ToUpper(sstring s) { return std::move(s.ToUpper()); }

sstring TrimLeft(sstring s) { return std::move(s.TrimLeftIfSpace()); }
sstring TrimRight(sstring s) { return std::move(s.TrimRightIfSpace()); }
sstring Trim(sstring s) { return std::move(s.TrimLeftIfSpace().TrimRightIfSpace()); }

}  // namespace text_functions

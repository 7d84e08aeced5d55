// Counted strings and their operations.
#include "common/sstring.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/counted.h"
#include "common/script_exception.h"
#include "platform/codepage.h"

namespace {

// Set once when the engine library loads; read by every thread after that.
std::atomic<bool> g_engineStrings{false};

bool IsEmptyText(const char* t) { return !t || !*t; }

// A new string object of exactly n bytes (count 0); the caller fills it.
IScriptString* NewBuffer(size_t n, char** data) {
  // Lengths are int32: a longer one cut to 32 bits would allocate too little.
  if (n > static_cast<size_t>(INT32_MAX)) ThrowError("out of memory");
  IScriptString* s = sstring::NewStringObject();
  *data = s->Alloc(static_cast<int32_t>(n));
  if (!*data) {
    s->AddRef();
    s->Release();
    ThrowError("out of memory");
  }
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

}  // namespace

int CompareText(const char* a, const char* b) {
  if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
  if (IsEmptyText(b)) return 1;
  const signed char* x = reinterpret_cast<const signed char*>(a);
  const signed char* y = reinterpret_cast<const signed char*>(b);
  while (*x && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

int CompareTextNoCase(const char* a, const char* b) {
  if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
  if (IsEmptyText(b)) return 1;
  for (;; ++a, ++b) {
    int x = static_cast<signed char>(std::tolower(static_cast<unsigned char>(*a)));
    int y = static_cast<signed char>(std::tolower(static_cast<unsigned char>(*b)));
    if (x != y || !x) return x - y;
  }
}

int CompareTextN(const char* a, const char* b, int n) {
  if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
  if (IsEmptyText(b)) return 1;
  for (int i = 0; i < n; ++i) {
    int x = static_cast<signed char>(a[i]);
    int y = static_cast<signed char>(b[i]);
    if (x != y || !x) return x - y;
  }
  return 0;
}

void sstring::UseEngineStrings(bool on) { g_engineStrings.store(on, std::memory_order_relaxed); }

IScriptString* sstring::NewStringObject() {
  if (g_engineStrings.load(std::memory_order_relaxed)) return new IScriptStringImplEx;
  return new IScriptStringImpl;
}

sstring& sstring::operator=(sstring&& other) noexcept {
  // Take the other's object before releasing ours, which may own the other.
  if (this != &other) Hold(std::exchange(other.p_, nullptr));
  return *this;
}

void sstring::Hold(IScriptString* referenced) {
  IScriptString* old = p_;
  p_ = referenced;
  if (old) old->Release();
}

void sstring::Take(IScriptString* fresh) {
  fresh->AddRef();
  Hold(fresh);
}

void sstring::HoldCopy(const char* text) {
  IScriptString* fresh = NewStringObject();
  fresh->AddRef();
  try {
    fresh->Assign(text);
  } catch (...) {
    fresh->Release();
    throw;
  }
  Hold(fresh);
}

sstring& sstring::Assign(const char* text) {
  if (p_ && text && text == p_->c_str()) return *this;
  if (IsEmptyText(text)) {
    Reset();
    return *this;
  }
  HoldCopy(text);
  return *this;
}

void sstring::AssignPointer(IScriptString* p) {
  if (p == p_) return;
  if (p) p->AddRef();
  Hold(p);
}

void sstring::Reset() { Hold(nullptr); }

IScriptString* sstring::Detach() { return AtCountZero(std::exchange(p_, nullptr)); }

int sstring::GetLength() const { return static_cast<int>(std::strlen(c_str())); }

sstring sstring::ConcatText(const char* a, const char* b) {
  size_t la = a ? std::strlen(a) : 0;
  size_t lb = b ? std::strlen(b) : 0;
  sstring result;
  if (la + lb == 0) return result;
  char* data;
  result.Take(NewBuffer(la + lb, &data));
  if (la) std::memcpy(data, a, la);
  if (lb) std::memcpy(data + la, b, lb);
  data[la + lb] = 0;
  return result;
}

sstring& sstring::AppendText(const char* text) {
  if (IsEmptyText(text)) return *this;
  if (empty()) return Assign(text);
  *this = ConcatText(c_str(), text);
  return *this;
}

sstring& sstring::AppendWide(const char16_t* text) {
  sstring converted;
  converted.FromWide(text);
  return AppendString(converted);
}

sstring& sstring::AssignWide(const char16_t* text) {
  if (!text || !*text) {
    Reset();
    return *this;
  }
  return FromWide(text);
}

sstring& sstring::FormatV(const char* format, va_list args) {
  if (IsEmptyText(format)) return *this;
  // Measure first, then format into a buffer of the exact size: no text is cut
  // and nothing is written past the end.
  va_list measure;
  va_copy(measure, args);
  int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) n = 0;
  char* data;
  IScriptString* fresh = NewBuffer(static_cast<size_t>(n), &data);
  std::vsnprintf(data, static_cast<size_t>(n) + 1, format, args);
  Take(fresh);
  return *this;
}

sstring& sstring::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

sstring sstring::FromFormat(const char* format, ...) {
  sstring result;
  va_list args;
  va_start(args, format);
  result.FormatV(format, args);
  va_end(args);
  return result;
}

bool sstring::NotEqualWide(const char16_t* text) const {
  sstring converted;
  converted.FromWide(text);
  return NotEqual(converted);
}

bool StringEqualsWide(const sstring& s, const char16_t* literal) { return !s.NotEqualWide(literal); }

namespace {

template <class Transform>
void Rewrite(sstring& s, Transform transform) {
  if (s.empty()) return;
  sstring copy = sstring::ConcatText(s.c_str(), nullptr);
  char* p = const_cast<char*>(copy.c_str());  // the copy is ours alone until returned
  for (; *p; ++p) *p = transform(*p);
  s = std::move(copy);
}

}  // namespace

sstring& sstring::ToLower() {
  Rewrite(*this, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
  return *this;
}

sstring& sstring::ToUpper() {
  Rewrite(*this, [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
  return *this;
}

sstring& sstring::TrimLeft() {
  if (empty()) return *this;
  const char* t = c_str();
  const char* p = t;
  while (IsBlank(*p)) ++p;
  if (p == t) return *this;
  if (!*p) {
    Take(NewStringObject());
    return *this;
  }
  *this = sstring(p);
  return *this;
}

sstring& sstring::TrimRight() {
  if (empty()) return *this;
  const char* t = c_str();
  int n = GetLength();
  int end = n;
  while (end > 0 && IsBlank(t[end - 1])) --end;
  if (end == n) return *this;
  if (end == 0) {
    Take(NewStringObject());
    return *this;
  }
  *this = Left(t, end);
  return *this;
}

sstring& sstring::TrimLeftIfSpace() {
  if (c_str()[0] != ' ') return *this;
  return TrimLeft();
}

sstring& sstring::TrimRightIfSpace() {
  int n = GetLength();
  if (n == 0 || c_str()[n - 1] != ' ') return *this;
  return TrimRight();
}

sstring& sstring::Replace(const char* find, const char* replacement) {
  if (!find || !replacement || empty() || !*find) return *this;
  if (std::strcmp(find, replacement) == 0) return *this;
  const char* text = c_str();
  size_t findLen = std::strlen(find);
  size_t replLen = std::strlen(replacement);
  std::string out;
  size_t count = 0;
  for (const char* p = text;;) {
    const char* hit = std::strstr(p, find);
    if (!hit) {
      out.append(p);
      break;
    }
    out.append(p, hit);
    out.append(replacement, replLen);
    p = hit + findLen;
    ++count;
  }
  if (count == 0) return *this;
  *this = sstring(out.c_str());
  return *this;
}

sstring sstring::Left(const char* text, int n) {
  sstring result;
  if (IsEmptyText(text) || n <= 0) return result;
  size_t len = strnlen(text, static_cast<size_t>(n));
  char* data;
  result.Take(NewBuffer(len, &data));
  std::memcpy(data, text, len);
  data[len] = 0;
  return result;
}

sstring sstring::Right(int n) const {
  int len = GetLength();
  if (len == 0 || n <= 0) return sstring();
  if (n >= len) return *this;
  return sstring(c_str() + (len - n));
}

sstring sstring::Mid(int start, int count) const {
  int len = GetLength();
  if (len == 0) return sstring();
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (count > len) count = len;  // callers never pass more; keep the read in bounds
  if (start > len) start = len;
  if (start + count > len) start = len - count;
  return Left(c_str() + start, count);
}

int sstring::Find(const char* text, int start) const {
  int len = GetLength();
  if (len == 0 || !text || start < 0 || start >= len) return -1;
  const char* base = c_str();
  const char* hit = std::strstr(base + start, text);
  return hit ? static_cast<int>(hit - base) : -1;
}

int sstring::ReverseFind(const char* text, int start) const {
  int len = GetLength();
  if (len == 0 || !text) return -1;
  if (!*text) return len;
  if (start > len) start = len;
  const char* base = c_str();
  int textLen = static_cast<int>(std::strlen(text));
  for (int i = start; i >= 0; --i) {
    if (base[i] == text[0] && CompareTextN(base + i, text, textLen) == 0) return i;
  }
  return -1;
}

void sstring::Split(const sstring& separator, std::vector<sstring>& pieces) const {
  pieces.clear();
  int sepLen = separator.GetLength();
  if (sepLen == 0) return;
  int len = GetLength();
  int pos = 0;
  for (;;) {
    int hit = Find(separator.c_str(), pos);
    if (hit < 0) break;
    pieces.push_back(Left(c_str() + pos, hit - pos));
    pos = hit + sepLen;
  }
  if (pos < len) pieces.emplace_back(c_str() + pos);
}

sstring& sstring::FromWide(const char16_t* text) {
  std::u16string_view wide = text ? std::u16string_view(text) : std::u16string_view();
  // An empty text still gives a string object, not the null string.
  HoldCopy(platform::WideToAnsi(wide).c_str());
  return *this;
}

std::u16string sstring::ToWideString() const { return platform::AnsiToWide(c_str()); }

int sstring::ToWide(char16_t* buffer) const {
  std::u16string wide = ToWideString();
  if (buffer) {
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    buffer[wide.size()] = 0;
  }
  return static_cast<int>(wide.size()) + 1;
}

int32_t sstring::ToInt() const {
  long long v = std::strtoll(c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double sstring::ToDouble() const {
  // Only plain decimal forms: no hex floats, "inf" or "nan".
  const char* p = c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* start = p;
  while (*p >= '0' && *p <= '9') ++p;
  bool digits = p > start;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (*p >= '0' && *p <= '9') ++p;
    digits = digits || p > fraction;
  }
  if (!digits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      p = e;
    }
  }
  double value = std::strtod(std::string(start, p).c_str(), nullptr);
  return negative ? -value : value;
}

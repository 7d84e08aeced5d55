// Counted strings and their operations.
#include "common/sstring.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/counted.h"
#include "common/script_exception.h"
#include "common/text_pieces.h"
#include "platform/codepage.h"
#include "platform/letter_case.h"

namespace {

// Set once when the engine library loads; read by every thread after that.
std::atomic<bool> g_engineStrings{false};

// Null and "" are treated alike by every comparison below.
bool IsEmptyText(const char* t) { return !t || !*t; }

// The engine flag picks the class whose c_str gives "" instead of null for an empty text.
IScriptStringImpl* NewRoomString(int32_t room) {
  if (g_engineStrings.load(std::memory_order_relaxed)) return IScriptStringImpl::NewWithRoom<IScriptStringImplEx>(room);
  return IScriptStringImpl::NewWithRoom<IScriptStringImpl>(room);
}

// A new string object with room for n bytes, or for room when that is more (count 0);
// the caller fills it with exactly n bytes, or with fewer when not exact.
IScriptString* NewBuffer(size_t n, char** data, size_t room = 0, bool exact = true) {
  // Lengths are int32: a longer one cut to 32 bits would allocate too little.
  if (n > static_cast<size_t>(INT32_MAX)) ThrowError("out of memory");
  // room ends up at least n and at most INT32_MAX. For example, n 10 with room 0 gives 10, and n
  // 10 with room 64 gives 64.
  room = std::clamp(room, n, static_cast<size_t>(INT32_MAX));
  IScriptStringImpl* s = NewRoomString(static_cast<int32_t>(room));
  if (!s) ThrowError("out of memory");
  // Exact callers write all n bytes, so the length is known now. FormatV passes false and gives
  // the length itself afterwards.
  if (exact) s->Filled(static_cast<int32_t>(n));
  *data = const_cast<char*>(static_cast<IScriptString*>(s)->c_str());
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

}  // namespace

// Bytes compare as signed char, so bytes 0x80 and above sort before ASCII. An empty or null text
// sorts before any non-empty one.
int CompareText(const char* a, const char* b) {
  if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
  if (IsEmptyText(b)) return 1;
  const signed char* x = reinterpret_cast<const signed char*>(a);
  const signed char* y = reinterpret_cast<const signed char*>(b);
  // The loop stops at a's end or at the first difference. If b ends first, *y is 0 while *x is
  // not, so the result is positive.
  while (*x && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

// Gives the same ordering as CompareText, but on views with lengths. It compares 8 bytes at a time
// until a word differs.
int CompareTextBytes(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? 0 : -1;
  if (b.empty()) return 1;
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) {
      // The lowest differing bit lies in the first differing byte of a little-endian load.
      static_assert(std::endian::native == std::endian::little);
      // For example, when the lowest set bit of x^y is bit 19, 19 / 8 picks byte 2 of the word.
      // The byte loop then starts there and returns the signed difference.
      i += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      break;
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
  }
  // The shorter text's end compares as a zero byte with the other's next byte.
  if (a.size() == b.size()) return 0;
  // For example, "ab" against "abc" gives n 2 and b[2] 'c', so the result is -99, as if a had a
  // zero at index 2.
  return a.size() < b.size() ? -static_cast<signed char>(b[n]) : static_cast<signed char>(a[n]);
}

int CompareTextNoCase(const char* a, const char* b) {
  if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
  if (IsEmptyText(b)) return 1;
  return platform::CompareNoCase(a, b);
}

// Compares at most n bytes and stops at the first difference or at a zero byte both share. An n
// longer than two equal texts therefore reads no further than their end.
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

bool sstring::EngineStrings() { return g_engineStrings.load(std::memory_order_relaxed); }

IScriptString* sstring::NewStringObject() {
  if (g_engineStrings.load(std::memory_order_relaxed)) return new IScriptStringImplEx;
  return new IScriptStringImpl;
}

IScriptString* sstring::NewStringObject(int32_t room) { return NewRoomString(room); }

// The copy shares the object, taking a reference, and keeps the known length so no strlen is
// needed.
sstring::sstring(const sstring& other) : p_(other.p_), length_(other.KnownLength()) {
  if (p_) p_->AddRef();
}

// The source is left null with length 0, so destroying it releases nothing.
sstring::sstring(sstring&& other) noexcept : p_(std::exchange(other.p_, nullptr)), length_(other.KnownLength()) {
  other.length_.store(0, std::memory_order_relaxed);
}

sstring& sstring::operator=(sstring&& other) noexcept {
  // Take the other's object before releasing ours, which may own the other.
  if (this != &other) {
    const int32_t length = other.KnownLength();
    other.length_.store(0, std::memory_order_relaxed);
    Hold(std::exchange(other.p_, nullptr), length);
  }
  return *this;
}

// The reference on referenced passes in with the call. The old object is released last, once this
// string already holds the new one, and a null referenced forces length 0.
void sstring::Hold(IScriptString* referenced, int32_t length) {
  IScriptString* old = p_;
  p_ = referenced;
  length_.store(referenced ? length : 0, std::memory_order_relaxed);
  if (old) old->Release();
}

// Meant for objects at count 0 that are fresh from NewBuffer or NewStringObject: it takes their
// first reference and holds it.
void sstring::Take(IScriptString* fresh, int32_t length) {
  fresh->AddRef();
  Hold(fresh, length);
}

// n 0 gives the null string with *data null, so callers check data before writing, as Copied does.
sstring sstring::Sized(size_t n, char** data, size_t room) {
  sstring result;
  *data = nullptr;
  if (n == 0) return result;
  // For example, n 5 gives a buffer with room for at least 5 bytes, and the zero goes at data[5].
  result.Take(NewBuffer(n, data, room), static_cast<int32_t>(n));
  (*data)[n] = 0;
  return result;
}

sstring sstring::Copied(std::string_view bytes) {
  char* data;
  sstring result = Sized(bytes.size(), &data);
  if (data) std::memcpy(data, bytes.data(), bytes.size());
  return result;
}

sstring sstring::FromView(std::string_view bytes) {
  // Text after an embedded zero byte is dropped, so that the known length agrees with strlen:
  // "ab\0cd" keeps "ab".
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  if (zero) bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()));
  return Copied(bytes);
}

sstring& sstring::Assign(const char* text) {
  // Assigning the string its own text would otherwise make a needless copy.
  if (p_ && text && text == p_->c_str()) return *this;
  // Copied first: the text may lie inside the object this string releases.
  *this = Copied(ViewOf(text));
  return *this;
}

void sstring::AssignPointer(IScriptString* p) {
  if (p == p_) return;
  if (p) p->AddRef();
  // A foreign object's length is unknown, so it is marked unmeasured and measured on the first
  // GetLength.
  Hold(p, kUnmeasured);
}

void sstring::Copy(const sstring& other) {
  // The same object, or null on both sides, leaves the reference counts alone.
  if (other.p_ == p_) return;
  if (other.p_) other.p_->AddRef();
  Hold(other.p_, other.KnownLength());
}

void sstring::Reset() { Hold(nullptr, 0); }

// Empties this string and returns what AtCountZero gives for the object it held.
IScriptString* sstring::Detach() {
  length_.store(0, std::memory_order_relaxed);
  return AtCountZero(std::exchange(p_, nullptr));
}

// strlen runs only while the length is unmeasured, and this const method caches the result in
// length_.
int sstring::GetLength() const {
  int32_t length = KnownLength();
  if (length == kUnmeasured) {
    length = static_cast<int32_t>(std::strlen(c_str()));
    length_.store(length, std::memory_order_relaxed);
  }
  return length;
}

// Two empty views give the null string. Otherwise one buffer of exactly a.size() + b.size() bytes
// is filled.
sstring sstring::ConcatViews(std::string_view a, std::string_view b) {
  sstring result;
  const size_t n = a.size() + b.size();
  if (n == 0) return result;
  char* data;
  result.Take(NewBuffer(n, &data), static_cast<int32_t>(n));
  if (!a.empty()) std::memcpy(data, a.data(), a.size());
  if (!b.empty()) std::memcpy(data + a.size(), b.data(), b.size());
  data[n] = 0;
  return result;
}

sstring sstring::ConcatText(const char* a, const char* b) { return ConcatViews(ViewOf(a), ViewOf(b)); }

sstring sstring::ConcatCStr(const sstring& a, const char* b) { return ConcatViews(a.View(), ViewOf(b)); }

sstring sstring::ConcatHolder(const char* a, const sstring& b) { return ConcatViews(ViewOf(a), b.View()); }

sstring& sstring::AppendText(const char* text) { return AppendView(ViewOf(text)); }

sstring& sstring::AppendView(std::string_view text) {
  // Appending always builds a new object, so anyone else holding the old object sees no change.
  if (text.empty()) return *this;
  *this = empty() ? Copied(text) : ConcatViews(View(), text);
  return *this;
}

sstring& sstring::AppendWide(const char16_t* text) {
  sstring converted;
  converted.FromWide(text);
  return AppendString(converted);
}

sstring& sstring::AssignWide(const char16_t* text) {
  // A null or empty wide text resets to the null string, unlike FromWide, which keeps an empty
  // object.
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
  // vsnprintf with size 0 only returns the needed length. args is copied first because one use
  // consumes a va_list, and a negative result gives an empty buffer.
  int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) n = 0;
  char* data;
  IScriptString* fresh = NewBuffer(static_cast<size_t>(n), &data, 0, false);
  // The size n + 1 holds the n measured bytes and the zero.
  std::vsnprintf(data, static_cast<size_t>(n) + 1, format, args);
  // A "%c" of zero ends the text early.
  Take(fresh, static_cast<int32_t>(std::strlen(data)));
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

// A shared string object is never changed: a text with letters to change gets a new one.
void ChangeCase(sstring& s, platform::LetterCase to) {
  // Returns early when no letter changes, so an unchanged text keeps sharing its object.
  if (!platform::ChangesCase(s.View(), to)) return;
  sstring copy = sstring::FromView(s.View());
  char* p = const_cast<char*>(copy.c_str());  // the copy is ours alone until returned
  platform::ChangeCase(copy.View(), to, p);
  s = std::move(copy);
}

}  // namespace

sstring& sstring::ToLower() {
  ChangeCase(*this, platform::LetterCase::kLower);
  return *this;
}

sstring& sstring::ToUpper() {
  ChangeCase(*this, platform::LetterCase::kUpper);
  return *this;
}

sstring& sstring::TrimLeft() {
  std::string_view text = View();
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  // No leading blank keeps the object. For example, "  ab" gives start 2 and a copy of "ab".
  if (start == 0) return *this;
  // Blanks alone leave an empty string object, not the null string.
  if (start == text.size()) {
    Take(NewStringObject(), 0);
    return *this;
  }
  *this = Copied(text.substr(start));
  return *this;
}

sstring& sstring::TrimRight() {
  std::string_view text = View();
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  if (end == text.size()) return *this;
  if (end == 0) {
    Take(NewStringObject(), 0);
    return *this;
  }
  *this = Copied(text.substr(0, end));
  return *this;
}

sstring& sstring::TrimLeftIfSpace() {
  // Only a leading space starts the trim, but TrimLeft then also removes any tabs and backspaces
  // that follow.
  if (c_str()[0] != ' ') return *this;
  return TrimLeft();
}

sstring& sstring::TrimRightIfSpace() {
  int n = GetLength();
  if (n == 0 || c_str()[n - 1] != ' ') return *this;
  return TrimRight();
}

sstring& sstring::Replace(const char* find, const char* replacement) {
  // An empty find would match everywhere, so it is refused, and equal find and replacement texts
  // change nothing.
  if (!find || !replacement || empty() || !*find) return *this;
  if (std::strcmp(find, replacement) == 0) return *this;
  const std::string_view text = View();
  const std::string_view pattern(find);
  const std::string_view with(replacement);
  size_t hit = FindBytes(text, pattern);
  if (hit == std::string_view::npos) return *this;
  std::string out;
  size_t from = 0;
  // Grown under the page's bound: many replacements can make a text far longer.
  for (; hit != std::string_view::npos; hit = FindBytes(text, pattern, from)) {
    page_memory::AppendWithRoom(out, text.substr(from, hit - from));
    page_memory::AppendWithRoom(out, with);
    // The search resumes after each match, so inserted text is never searched again: replacing "a"
    // with "aa" in "aa" gives "aaaa".
    from = hit + pattern.size();
  }
  page_memory::AppendWithRoom(out, text.substr(from));
  *this = Copied(out);
  return *this;
}

sstring sstring::Left(const char* text, int n) {
  // strnlen stops at the end of a shorter text, so Left("ab", 5) gives "ab".
  if (IsEmptyText(text) || n <= 0) return sstring();
  return Copied(std::string_view(text, strnlen(text, static_cast<size_t>(n))));
}

sstring sstring::Right(int n) const {
  int len = GetLength();
  if (len == 0 || n <= 0) return sstring();
  // Asking for the whole length or more returns this string, sharing its object.
  if (n >= len) return *this;
  return Copied(View().substr(static_cast<size_t>(len - n)));
}

sstring sstring::Mid(int start, int count) const {
  int len = GetLength();
  if (len == 0) return sstring();
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (count > len) count = len;  // callers never pass more; keep the read in bounds
  if (start > len) start = len;
  // Moves start back so the read fits. For example, "abcde" with start 4 and count 3 gives start 2
  // and "cde".
  if (start + count > len) start = len - count;
  return Copied(View().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int sstring::Find(const char* text, int start) const {
  int len = GetLength();
  // A start at or past the end finds nothing.
  if (len == 0 || !text || start < 0 || start >= len) return -1;
  const size_t hit = FindBytes(View(), text, static_cast<size_t>(start));
  return hit != std::string_view::npos ? static_cast<int>(hit) : -1;
}

int sstring::ReverseFind(const char* text, int start) const {
  int len = GetLength();
  if (len == 0 || !text) return -1;
  // An empty search text matches at the end.
  if (!*text) return len;
  if (start > len) start = len;
  const char* base = c_str();
  int textLen = static_cast<int>(std::strlen(text));
  // Walks backward from start and checks the first byte before the full compare. CompareTextN
  // stops at the end of base.
  for (int i = start; i >= 0; --i) {
    if (base[i] == text[0] && CompareTextN(base + i, text, textLen) == 0) return i;
  }
  return -1;
}

void sstring::Split(const sstring& separator, std::vector<sstring>& pieces) const {
  pieces.clear();
  if (separator.empty()) return;
  ForEachPiece(View(), separator.View(), [&pieces](std::string_view piece) { pieces.push_back(Copied(piece)); });
  // The rest after the last separator counts only when it is not empty.
  if (pieces.back().empty()) pieces.pop_back();
}

sstring& sstring::FromWide(const char16_t* text) {
  // A null pointer converts as an empty text.
  std::u16string_view wide = text ? std::u16string_view(text) : std::u16string_view();
  sstring converted = FromView(platform::WideToAnsi(wide));
  // An empty text still gives a string object, not the null string.
  if (converted.empty()) {
    Take(NewStringObject(), 0);
  } else {
    *this = std::move(converted);
  }
  return *this;
}

std::u16string sstring::ToWideString() const { return platform::AnsiToWide(c_str()); }

int sstring::ToWide(char16_t* buffer) const {
  std::u16string wide = ToWideString();
  if (buffer) {
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    buffer[wide.size()] = 0;
  }
  // The count includes the terminating zero, so a call with a null buffer tells the caller how
  // many char16_t to allocate.
  return static_cast<int>(wide.size()) + 1;
}

int32_t sstring::ToInt() const {
  // Out-of-range values clamp to the int32 bounds: "5000000000" gives INT32_MAX, and text that is
  // not a number gives 0.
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
  // The sign is taken here and applied after strtod, which only ever sees unsigned digits.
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
  // A lone sign or "." with no digits gives 0.
  if (!digits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    // An exponent counts only when digits follow it, so in "1e" or "1e+" the "e" part is left out.
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      p = e;
    }
  }
  // The slice is copied into its own string so that strtod cannot read past p.
  double value = std::strtod(std::string(start, p).c_str(), nullptr);
  return negative ? -value : value;
}

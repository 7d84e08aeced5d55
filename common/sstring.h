// sstring: one counted reference to a string object; the null reference is the empty text.
// A string object is never changed once shared: every change builds a new one.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/script_string_impl.h"

// Order of texts: empty (or null) first, then bytes compared as signed bytes.
int CompareText(const char* a, const char* b);
// The same with ASCII letters taken in lower case, by character (the second byte of a
// double-byte character is compared as it is).
int CompareTextNoCase(const char* a, const char* b);
int CompareTextN(const char* a, const char* b, int n);
// The same order over texts given with their lengths (no zero byte inside), compared
// a word at a time: keys of ordered containers.
int CompareTextBytes(std::string_view a, std::string_view b);

class sstring {
 public:
  sstring() = default;
  sstring(const char* text) { Assign(text); }  // NOLINT: texts convert implicitly
  sstring(const sstring& other);
  sstring(sstring&& other) noexcept;
  ~sstring() { Reset(); }
  sstring& operator=(const sstring& other) { Copy(other); return *this; }
  sstring& operator=(sstring&& other) noexcept;
  sstring& operator=(const char* text) { return Assign(text); }

  // Inside the engine, new string objects read "" instead of null when empty.
  static void UseEngineStrings(bool on);
  static bool EngineStrings();
  static IScriptString* NewStringObject();
  // The same with room for a text of that many bytes in its own block (its text ""
  // until written); null without memory.
  static IScriptString* NewStringObject(int32_t room);

  static sstring FromText(const char* text) { return sstring(text); }
  // A new string of n bytes that fill(char* bytes) writes; they must hold no zero byte.
  template <class Fill>
  static sstring Written(size_t n, Fill fill) {
    char* data = nullptr;
    sstring result = Sized(n, &data);
    if (data) fill(data);
    return result;
  }
  // The bytes up to the first zero byte among them; null when there are none.
  static sstring FromView(std::string_view bytes);
  sstring& Assign(const char* text);
  // The object's text is measured when first asked for, so it may be filled after this.
  void AssignPointer(IScriptString* p);
  void Copy(const sstring& other);
  void Reset();
  IScriptString* Detach();
  IScriptString* get() const { return p_; }

  const char* c_str() const { return TextOf(p_); }
  int GetLength() const;
  bool empty() const { return GetLength() == 0; }
  std::string_view View() const { return std::string_view(c_str(), static_cast<size_t>(GetLength())); }

  // One new string of both texts; null when both are empty.
  static sstring ConcatViews(std::string_view a, std::string_view b);
  static sstring ConcatText(const char* a, const char* b);
  static sstring Concat(const sstring& a, const sstring& b) { return ConcatViews(a.View(), b.View()); }
  static sstring ConcatCStr(const sstring& a, const char* b);
  static sstring ConcatHolder(const char* a, const sstring& b);
  // ConcatViews for a text that is being built by appending: the new string has room to
  // take as much again, so that the next appends need no new string.
  static sstring Appended(std::string_view text, std::string_view more) {
    return Grown(text, more.size(), [more](char* to) { std::memcpy(to, more.data(), more.size()); });
  }
  // The same for more bytes that fill(char* to) writes after the text (no zero byte).
  template <class Fill>
  static sstring Grown(std::string_view text, size_t more, Fill fill) {
    char* data = nullptr;
    const size_t n = text.size() + more;
    sstring result = Sized(n, &data, 2 * n);
    if (!data) return result;
    if (!text.empty()) std::memcpy(data, text.data(), text.size());
    if (more) fill(data + text.size());
    return result;
  }
  sstring& AppendText(const char* text);
  sstring& AppendString(const sstring& other) { return AppendView(other.View()); }
  sstring& AppendWide(const char16_t* text);
  sstring& AssignWide(const char16_t* text);

  // Formats without a size limit; an empty format leaves the text unchanged.
  sstring& FormatV(const char* format, va_list args);
  sstring& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  static sstring FromFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

  bool Equals(const char* text) const { return CompareText(c_str(), text) == 0; }
  bool NotEqual(const char* text) const { return !Equals(text); }
  bool NotEqual(const sstring& other) const { return !Equals(other.c_str()); }
  bool NotEqualWide(const char16_t* text) const;
  static bool Less(const sstring& a, const sstring& b) { return CompareText(a.c_str(), b.c_str()) < 0; }
  bool operator==(const sstring& other) const { return Equals(other.c_str()); }
  bool operator==(const char* text) const { return Equals(text); }
  bool operator<(const sstring& other) const { return Less(*this, other); }

  // ASCII letters only; double-byte characters stay as they are.
  sstring& ToLower();
  sstring& ToUpper();
  // Remove the whole run of spaces, tabs and backspaces at that end.
  sstring& TrimLeft();
  sstring& TrimRight();
  // The class, server and studio libraries' trims: the same, but only when the
  // text begins (ends) with a space; a text that begins with a tab is unchanged.
  sstring& TrimLeftIfSpace();
  sstring& TrimRightIfSpace();
  sstring& Replace(const char* find, const char* replacement);

  static sstring Left(const char* text, int n);
  sstring Head(int n) const { return Left(c_str(), n); }
  sstring Right(int n) const;
  sstring Mid(int start, int count) const;
  // An empty text is found at start.
  int Find(const char* text, int start = 0) const;
  int ReverseFind(const char* text, int start) const;
  int ReverseFind(const char* text) const { return ReverseFind(text, GetLength()); }
  // Pieces between separators, empty ones kept but none after a final separator; an
  // empty separator gives no pieces.
  void Split(const sstring& separator, std::vector<sstring>& pieces) const;

  // Conversions through the ANSI code page; a character without a mapping becomes "?".
  sstring& FromWide(const char16_t* text);
  // UTF-16 units written including the terminator; with no buffer, only counts them.
  int ToWide(char16_t* buffer) const;
  std::u16string ToWideString() const;
  // Read like strtol/strtod in the "C" locale; integers clamp to 32 bits.
  int32_t ToInt() const;
  double ToDouble() const;

 private:
  static constexpr int32_t kUnmeasured = -1;
  static std::string_view ViewOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }
  // A new string of bytes that hold no zero byte; null when there are none.
  static sstring Copied(std::string_view bytes);
  // A new string of n bytes, terminated, for the caller to fill, with room for a text of
  // room bytes when that is more; null when n is 0.
  static sstring Sized(size_t n, char** data, size_t room = 0);
  sstring& AppendView(std::string_view text);

  // p_ = referenced (reference taken) with its length; the old object released.
  void Hold(IScriptString* referenced, int32_t length);
  // Holds a new object (count 0) of that length in place of the old.
  void Take(IScriptString* fresh, int32_t length);
  int32_t KnownLength() const { return length_.load(std::memory_order_relaxed); }

  IScriptString* p_ = nullptr;
  // Bytes before the first zero byte, kept by every change so that no operation measures
  // the text again. An object taken from outside is measured once, when first asked; the
  // count is atomic because a shared const string may be asked from several threads.
  mutable std::atomic<int32_t> length_{0};
};

// Text helpers of the studio's copy of the library.
bool StringEqualsWide(const sstring& s, const char16_t* literal);
inline bool StringDiffersWide(const sstring& s, const char16_t* literal) {
  return !StringEqualsWide(s, literal);
}

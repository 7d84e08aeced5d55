// sstring: one counted reference to a string object; the null reference is the empty text.
// A string object is never changed once shared: every change builds a new one.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "common/script_string_impl.h"

// Order of texts: empty (or null) first, then bytes compared as signed bytes.
int CompareText(const char* a, const char* b);
int CompareTextNoCase(const char* a, const char* b);
int CompareTextN(const char* a, const char* b, int n);

class sstring {
 public:
  sstring() = default;
  sstring(const char* text) { Assign(text); }  // NOLINT: texts convert implicitly
  sstring(const sstring& other) { AssignPointer(other.p_); }
  sstring(sstring&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ~sstring() { Reset(); }
  sstring& operator=(const sstring& other) { Copy(other); return *this; }
  sstring& operator=(sstring&& other) noexcept;
  sstring& operator=(const char* text) { return Assign(text); }

  // Inside the engine, new string objects read "" instead of null when empty.
  static void UseEngineStrings(bool on);
  static IScriptString* NewStringObject();

  static sstring FromText(const char* text) { return sstring(text); }
  sstring& Assign(const char* text);
  void AssignPointer(IScriptString* p);
  void Copy(const sstring& other) { AssignPointer(other.p_); }
  void Reset();
  IScriptString* Detach();
  IScriptString* get() const { return p_; }

  const char* c_str() const { return TextOf(p_); }
  int GetLength() const;
  bool empty() const { return GetLength() == 0; }

  static sstring ConcatText(const char* a, const char* b);
  static sstring Concat(const sstring& a, const sstring& b) { return ConcatText(a.c_str(), b.c_str()); }
  static sstring ConcatCStr(const sstring& a, const char* b) { return ConcatText(a.c_str(), b); }
  static sstring ConcatHolder(const char* a, const sstring& b) { return ConcatText(a, b.c_str()); }
  sstring& AppendText(const char* text);
  sstring& AppendString(const sstring& other) { return AppendText(other.c_str()); }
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
  int Find(const char* text, int start = 0) const;
  int ReverseFind(const char* text, int start) const;
  int ReverseFind(const char* text) const { return ReverseFind(text, GetLength()); }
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
  void Hold(IScriptString* referenced);  // p_ = referenced (reference taken); old released
  void Take(IScriptString* fresh);       // holds a new object (count 0) in place of the old
  void HoldCopy(const char* text);       // holds a new object with a copy of the text

  IScriptString* p_ = nullptr;
};

// Text helpers of the studio's copy of the library.
bool StringEqualsWide(const sstring& s, const char16_t* literal);
inline bool StringDiffersWide(const sstring& s, const char16_t* literal) {
  return !StringEqualsWide(s, literal);
}

// The order of every name map of the engine: empty first, then signed bytes.
#pragma once

#include "common/sstring.h"

// Transparent, so lookups by a plain text build no counted string.
struct TextLess {
  using is_transparent = void;
  static const char* Text(const sstring& s) { return s.c_str(); }
  static const char* Text(const char* s) { return s ? s : ""; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return CompareText(Text(a), Text(b)) < 0;
  }
};

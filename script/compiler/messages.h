// Text helpers for the compiler's messages: source excerpts and the shared look-ups.
#pragma once

#include <cstdint>

#include "common/sstring.h"

// How many source bytes an error message quotes after ",near:".
constexpr int32_t kLexerExcerpt = 30;
constexpr int32_t kParserExcerpt = 80;

// Every later stage recurses once per level of a page's tree, and the image loader reads no
// deeper tree, so the parser refuses deeper nesting where it grows.
constexpr int32_t kMaxNesting = 2000;
// What a statement that holds a block costs of that depth: its node, an else or catch
// part and the block; and what the module, class, function and root block take.
constexpr int32_t kStatementLevels = 3;
constexpr int32_t kOuterLevels = 8;
constexpr const char* kTooDeepNesting = "too deep nesting,near:";

// Up to n bytes of the source from the cursor, fewer where the source ends; "" for null.
sstring Excerpt(const char* cursor, int32_t n);

// The index of the first occurrence of text in s; -1 when absent, when s is empty or when
// text is null. An empty text is found at 0.
int32_t FindText(const sstring& s, const char* text);

// Replaces what the holder holds by the UTF-16 text in the ANSI code page.
void WideToText(sstring& holder, const char16_t* text);

// Throws a compile error whose message is prefix followed by the excerpt.
[[noreturn]] void ThrowNear(int32_t line, int32_t column, const sstring& prefix, const char* cursor,
                            int32_t n);

// A name or value as an error text quotes it: short whatever the value holds, so that the
// error, the page that shows it and the log line that names it stay small. Every error that
// quotes a name or a value of the page makes the quote here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes of a value an error quotes before it cuts it.
constexpr size_t kQuotedBytes = 200;

// The value whole when it shows in at most kQuotedBytes bytes; otherwise its first characters
// within them, never half a character, followed by "...(N bytes)" with the value's whole
// length. A lead byte without its trail byte is written as "\xE5": as a byte it would take
// the error text's next character into a character of its own.
std::string QuotedValue(std::string_view value);
// The same for a zero-terminated name; null is shown as "(null)".
std::string QuotedName(const char* name);

// Throws the exception object (code 1) whose description is before, the quoted value, after.
[[noreturn]] void ThrowQuoting(const char* before, std::string_view value, const char* after = "");
// The same for a zero-terminated name, null shown as "(null)".
[[noreturn]] void ThrowQuoting(const char* before, const char* name, const char* after = "");

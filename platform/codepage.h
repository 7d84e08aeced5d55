// Conversions between the ANSI code page (936, GBK), UTF-16 and UTF-8 over iconv.
// A character the target cannot hold becomes one "?", as Windows does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// True when no byte is past 0x7F: the text reads the same in every code page here.
bool IsAscii(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// Every "\\" becomes "/", except a code page 936 trail byte that has the same value.
void ToForwardSlashes(std::string& path);

}  // namespace platform

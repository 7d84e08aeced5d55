// Reading and writing the studio's text files (.ui documents, projects, control
// definitions) and the errors that name the file and the line.
#pragma once

#include <cstdint>
#include <string>

#include "common/sconfig.h"
#include "common/sstring.h"

// The whole file as bytes; false when it cannot be opened or read.
bool ReadFileBytes(const sstring& path, std::string& bytes);
// The text a document file holds: a file that starts with FF FE is UTF-16LE and
// becomes ANSI; every other file is ANSI as it stands.
sstring DecodeDocumentText(const std::string& bytes);
// Parses the text; throws EString naming the source and the line where the
// reader stopped when it could not read the whole text.
void ParseTextOrThrow(const sstring& text, const sstring& source, SConfig& config);
// The line (from 1) of the text's first token: where its first body starts.
int32_t FirstTokenLine(const sstring& text);
// Throws EString "<path>(<line>): <what>", or "<path>: <what>" for line 0.
[[noreturn]] void ThrowFileError(const sstring& path, int32_t line, const char* what);
// Makes the folders of the path, then replaces the file with the text; throws
// EString "保存时出错：无法创建文件!" when the file cannot be written in full.
void SaveTextOrThrow(const sstring& path, const sstring& text);

// Names put into SQL text, as identifiers between backquotes. Every place that writes a
// name into a statement goes through here; values always travel as bound parameters.
#pragma once

#include <string>
#include <string_view>

// The connection speaks gbk, so the name is walked by character: a backquote that is the
// second byte of a character (誤 is D5 60) is copied with it, and only a backquote standing
// alone is doubled. A name that is not whole code page 936 text fails with a script error
// before any statement is made: its last lead byte would take the closing quote. The error
// quotes it as errors quote values (QuotedValue): short, each cut lead byte written as "\xE5".
// So does a name MariaDB would read as another: one with a character whose second byte is 0x60
// before its end (誤x).
std::string QuotedSqlName(std::string_view name);
// The same for each "."-separated part of a table name ("db.news").
std::string QuotedSqlTableName(std::string_view name);

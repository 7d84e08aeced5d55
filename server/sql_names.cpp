#include "server/sql_names.h"

#include "common/quoted_value.h"
#include "platform/codepage.h"

namespace {

void RequireWholeText(std::string_view name) {
  if (platform::IsWholeAnsiText(name)) return;
  ThrowQuoting("invalid name in SQL, a double-byte character is cut: ", name);
}

// The part of the name between one pair of backquotes. MariaDB finds a quoted name's end by
// character but copies it by byte, taking a 0x60 that ends a character (誤 is D5 60) for a
// doubled backquote: the byte after it is dropped, and 誤x names the column 誤. Such a
// character can only end the part.
void AppendQuoted(std::string& sql, std::string_view part, std::string_view name) {
  sql += '`';
  for (size_t i = 0; i < part.size();) {
    const size_t length = platform::AnsiCharLength(part.data() + i, part.size() - i);
    if (length == 2 && part[i + 1] == '`' && i + 2 < part.size()) {
      ThrowQuoting("invalid name in SQL, a character whose second byte is 0x60 is not the last: ", name);
    }
    if (part[i] == '`' && length == 1) sql += '`';
    sql.append(part, i, length);
    i += length;
  }
  sql += '`';
}

}  // namespace

std::string QuotedSqlName(std::string_view name) {
  RequireWholeText(name);
  std::string sql;
  AppendQuoted(sql, name, name);
  return sql;
}

std::string QuotedSqlTableName(std::string_view name) {
  RequireWholeText(name);
  std::string sql;
  size_t start = 0;
  for (size_t i = 0; i <= name.size();) {
    const size_t length = i < name.size() ? platform::AnsiCharLength(name.data() + i, name.size() - i) : 1;
    if (i == name.size() || (length == 1 && name[i] == '.')) {
      if (start > 0) sql += '.';
      AppendQuoted(sql, name.substr(start, i - start), name);
      start = i + 1;
    }
    i += length;
  }
  return sql;
}

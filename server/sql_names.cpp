#include "server/sql_names.h"

#include "common/quoted_value.h"
#include "platform/codepage.h"

namespace {

void RequireWholeText(std::string_view name) {
  if (platform::IsWholeAnsiText(name)) return;
  ThrowQuoting("invalid name in SQL, a double-byte character is cut: ", name);
}

void AppendQuoted(std::string& sql, std::string_view part) {
  sql += '`';
  for (size_t i = 0; i < part.size();) {
    const size_t length = platform::AnsiCharLength(part.data() + i, part.size() - i);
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
  AppendQuoted(sql, name);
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
      AppendQuoted(sql, name.substr(start, i - start));
      start = i + 1;
    }
    i += length;
  }
  return sql;
}

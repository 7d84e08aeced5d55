#include "server/visit_table.h"

#include <cstdlib>

#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "platform/codepage.h"
#include "platform/letter_case.h"
#include "server/db_objects.h"

namespace {

// The text columns of a row, in the order of the insert's first five parameters and the last.
constexpr std::array<const char*, 6> kTextColumns = {"IP", "Method", "Url", "FromUrl", "Agent", "Description"};
constexpr int64_t kNoWidth = -1;
// How much of a URL the log shows of a visit the table did not take.
constexpr size_t kLoggedUrlCharacters = 100;

sstring ColumnText(IStatement& statement, int32_t position) {
  _vm_data out = VmNull();
  statement.GetColumn(&out, position);
  return ValueText(VmDataImpl(out));
}

sobject<IStatement> MakeStatement(vydb* db) {
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("cannot create a statement");
  return statement;
}

// What the table can take: UTF-8 beyond ASCII (as browsers send a User-Agent) converted to
// code page 936 as URL paths are, then every byte the database's gbk refuses replaced by "?".
sstring StorableText(const sstring& text) {
  const std::string_view bytes = text.View();
  if (platform::IsAscii(bytes)) return text;
  const std::string ansi = platform::IsValidUtf8(bytes) ? platform::Utf8ToAnsi(bytes) : std::string(bytes);
  return sstring::FromView(platform::ReplaceStrayBytes(ansi));
}

// The text cut after its first `width` characters, never inside a double-byte one.
VmDataImpl CutText(const sstring& text, int64_t width) {
  if (width < 0 || static_cast<uint64_t>(width) >= static_cast<uint64_t>(text.GetLength())) return TextValue(text);
  const size_t length = platform::AnsiPrefixLength(text.View(), static_cast<size_t>(width));
  return TextValue(sstring::FromView(text.View().substr(0, length)));
}

}  // namespace

VisitColumnWidths NoVisitWidths() {
  VisitColumnWidths widths;
  widths.fill(kNoWidth);
  return widths;
}

VisitColumnWidths ReadVisitWidths(vydb* db, IConnection& connection) {
  VisitColumnWidths widths = NoVisitWidths();
  sobject<IStatement> statement = MakeStatement(db);
  statement->Prepare(&connection,
                     "select COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS "
                     "where TABLE_SCHEMA=database() and TABLE_NAME='tvisit'");
  statement->Exec();
  while (statement->MoveNext()) {
    const sstring name = ColumnText(*statement, 0);
    const sstring width = ColumnText(*statement, 1);
    for (size_t i = 0; i < kTextColumns.size(); ++i) {
      if (platform::EqualNoCase(name.View(), kTextColumns[i]) && !width.empty()) {
        widths[i] = std::strtoll(width.c_str(), nullptr, 10);
      }
    }
  }
  return widths;
}

void InsertVisitRow(vydb* db, IConnection& connection, const VisitRecord& record, const VisitColumnWidths& widths) {
  sobject<IStatement> statement = MakeStatement(db);
  statement->Prepare(&connection,
                     "insert into tvisit (IP,Method,Url,FromUrl,Agent,VisitTime,ResponseCode,Description) "
                     "values(?,?,?,?,?,now(),?,?)");
  const std::array<const sstring*, kTextColumns.size()> texts = {&record.ip,      &record.method, &record.url,
                                                                 &record.fromUrl, &record.agent,  &record.description};
  for (size_t i = 0; i + 1 < texts.size(); ++i) statement->Push(CutText(StorableText(*texts[i]), widths[i]));
  statement->Push(VmInt(record.responseCode));
  statement->Push(CutText(StorableText(*texts.back()), widths.back()));
  statement->Exec();
}

sstring VisitRequestText(const VisitRecord& record) {
  const sstring url = StorableText(record.url);
  const size_t shown = platform::AnsiPrefixLength(url.View(), kLoggedUrlCharacters);
  return sstring::FromFormat("(%s %.*s%s from %s)", record.method.c_str(), static_cast<int>(shown), url.c_str(),
                             shown < static_cast<size_t>(url.GetLength()) ? "..." : "", record.ip.c_str());
}

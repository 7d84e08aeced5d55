#include "server/visit_log.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "platform/codepage.h"
#include "platform/letter_case.h"
#include "platform/trace.h"
#include "server/db_objects.h"
#include "server/server_log.h"
#include "server/server_state.h"

namespace {

// The text columns of a row, in the order of the insert's first five parameters and the last.
constexpr std::array<const char*, 6> kTextColumns = {"IP", "Method", "Url", "FromUrl", "Agent", "Description"};
// A column's width in characters; none where the table does not say (or has no such column).
using ColumnWidths = std::array<int64_t, kTextColumns.size()>;
constexpr int64_t kNoWidth = -1;
// How much of a URL the log shows of a visit the table refused.
constexpr size_t kLoggedUrlCharacters = 100;

struct VisitState {
  std::mutex lock;
  // Read from the database by the first visit after a start.
  std::optional<ColumnWidths> widths;
  std::atomic<int64_t> lost{0};
};

VisitState& State() {
  static VisitState state;
  return state;
}

const char* Header(vyhttp_request* request, const char* name) {
  vyhttp_key_value* headers = request->GetHeaders();
  const char* value = headers != nullptr ? headers->Get(name) : nullptr;
  return value != nullptr ? value : "";
}

sstring ColumnText(IStatement& statement, int32_t position) {
  _vm_data out = VmNull();
  statement.GetColumn(&out, position);
  return ValueText(VmDataImpl(out));
}

ColumnWidths ReadWidths(vydb* db, IConnection& connection) {
  ColumnWidths widths;
  widths.fill(kNoWidth);
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("cannot create a statement");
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

// The widths of this start's table; a failed read is tried again by the next visit.
ColumnWidths WidthsOn(vydb* db, IConnection& connection) {
  VisitState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.widths) return *state.widths;
  }
  ColumnWidths widths;
  try {
    widths = ReadWidths(db, connection);
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    widths.fill(kNoWidth);
    return widths;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.widths = widths;
  return widths;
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

void WriteVisitRow(vydb* db, const ServerSettings& settings, const VisitRecord& record) {
  sobject<IConnection> connection = NewConnection(db, settings.visitServer.c_str(), settings.visitDatabase.c_str(),
                                                  settings.visitUser.c_str(), settings.visitPassword.c_str());
  if (!connection) ThrowError("cannot create a connection");
  connection->Open();
  const ColumnWidths widths = WidthsOn(db, *connection);
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("cannot create a statement");
  statement->Prepare(connection.get(),
                     "insert into tvisit (IP,Method,Url,FromUrl,Agent,VisitTime,ResponseCode,Description) "
                     "values(?,?,?,?,?,now(),?,?)");
  const std::array<const sstring*, kTextColumns.size()> texts = {&record.ip,      &record.method, &record.url,
                                                                 &record.fromUrl, &record.agent,  &record.description};
  for (size_t i = 0; i + 1 < texts.size(); ++i) statement->Push(CutText(StorableText(*texts[i]), widths[i]));
  statement->Push(VmInt(record.responseCode));
  statement->Push(CutText(StorableText(*texts.back()), widths.back()));
  statement->Exec();
  connection->Close();
}

// A visit the table did not take is counted where the site's keeper looks, with the
// request's method, the start of its URL and the client's address, to find it by.
void CountLostVisit(const VisitRecord& record, const char* reason) {
  const int64_t lost = ++State().lost;
  platform::Trace("====> log visit failed:%s", reason);
  const sstring url = StorableText(record.url);
  const size_t shown = platform::AnsiPrefixLength(url.View(), kLoggedUrlCharacters);
  WriteServerLog(sstring::FromFormat("visit row not written (%lld since the start): %s (%s %.*s%s from %s)",
                                     static_cast<long long>(lost), reason, record.method.c_str(),
                                     static_cast<int>(shown), url.c_str(),
                                     shown < static_cast<size_t>(url.GetLength()) ? "..." : "", record.ip.c_str())
                     .c_str(),
                 2);
}

}  // namespace

VisitRecord VisitOf(vyhttp_request* request, const char* text) {
  VisitRecord record;
  record.ip = request->GetClientIP();
  record.method = request->GetMethod();
  record.url = request->GetUrl();
  record.agent = Header(request, "User-Agent");
  record.responseCode = request->GetStatus();
  record.fromUrl = Header(request, "Referer");
  record.description = text != nullptr ? text : "";
  return record;
}

void ForgetVisitTable() {
  VisitState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.widths.reset();
  state.lost = 0;
}

void LogVisit(const VisitRecord& record) {
  ServerSettings* settings = Settings();
  vydb* db = Roots().db;
  if (settings == nullptr || !settings->visitLogging || db == nullptr) return;
  try {
    WriteVisitRow(db, *settings, record);
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    const char* text = e->GetDescription();
    CountLostVisit(record, text != nullptr ? text : "");
  } catch (...) {
    CountLostVisit(record, "unknown error");
  }
}

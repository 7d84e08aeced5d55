#include "server/visit_log.h"

#include <cstring>

#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "platform/trace.h"
#include "server/db_objects.h"
#include "server/server_state.h"

namespace {

const char* Header(vyhttp_request* request, const char* name) {
  vyhttp_key_value* headers = request->GetHeaders();
  const char* value = headers != nullptr ? headers->Get(name) : nullptr;
  return value != nullptr ? value : "";
}

void WriteVisitRow(vydb* db, const ServerSettings& settings, const VisitRecord& record) {
  sobject<IConnection> connection = NewConnection(db, settings.visitServer.c_str(), settings.visitDatabase.c_str(),
                                                  settings.visitUser.c_str(), settings.visitPassword.c_str());
  if (!connection) ThrowError("cannot create a connection");
  connection->Open();
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("cannot create a statement");
  statement->Prepare(connection.get(),
                     "insert into tvisit (IP,Method,Url,FromUrl,Agent,VisitTime,ResponseCode,Description) "
                     "values(?,?,?,?,?,now(),?,?)");
  for (const sstring* text : {&record.ip, &record.method, &record.url, &record.fromUrl, &record.agent}) {
    statement->Push(TextValue(*text));
  }
  statement->Push(VmInt(record.responseCode));
  statement->Push(TextValue(record.description));
  statement->Exec();
  connection->Close();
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

void LogVisit(const VisitRecord& record) {
  ServerSettings* settings = Settings();
  vydb* db = Roots().db;
  if (settings == nullptr || !settings->visitLogging || db == nullptr) return;
  try {
    WriteVisitRow(db, *settings, record);
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    const char* text = e->GetDescription();
    platform::Trace("====> log visit failed:%s", text != nullptr ? text : "");
  } catch (...) {
    platform::TraceText("====> log visit failed");
  }
}

/*
 * Builds visit rows from requests and hands them to one process-wide VisitWriter, made on first
 * use by Writer(). LogVisit queues a row only when settings exist, visit logging is on and the
 * VyDB root is loaded; ForgetVisitTable and StopVisitLog act on the same writer.
 */
#include "server/visit_log.h"

#include "server/server_state.h"
#include "server/visit_writer.h"

namespace {

VisitWriter& Writer() {
  static VisitWriter writer;
  return writer;
}

const char* Header(vyhttp_request* request, const char* name) {
  vyhttp_key_value* headers = request->GetHeaders();
  // A request without a header store, or without the header, gives empty text rather than null.
  const char* value = headers != nullptr ? headers->Get(name) : nullptr;
  return value != nullptr ? value : "";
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

void ForgetVisitTable() { Writer().Forget(); }

void StopVisitLog() { Writer().Stop(); }

void LogVisit(const VisitRecord& record) {
  ServerSettings* settings = Settings();
  vydb* db = Roots().db;
  if (settings == nullptr || !settings->visitLogging || db == nullptr) return;
  // The target is copied from the settings on every call.
  const VisitDatabase target{settings->visitServer, settings->visitDatabase, settings->visitUser,
                             settings->visitPassword};
  Writer().Queue(record, db, target, settings->visitQueueLimit);
}

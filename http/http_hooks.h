// What the host installed: the path converter, the log handler, the file handlers, and
// how cookies go out.
#pragma once

#include "common/contracts/vyhttp.h"
#include "http/handler_table.h"

struct HttpHooks {
  PathConverter converter = nullptr;
  LogHandler log = nullptr;
  CHandlerTable handlers;
  // Clients reach the server only through TLS: every cookie set says "secure".
  bool secureCookies = false;
};

// Kind 1 texts of failed requests: to the log handler, else to the trace sink.
void ReportError(const HttpHooks& hooks, vyhttp_request* request, const char* text);

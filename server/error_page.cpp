#include "server/error_page.h"

#include <cstdio>
#include <string>

#include "server/file_handler.h"
#include "server/html_text.h"

void SendErrorPage(vyhttp_request* request, const char* raw) {
  vyhttp_buffer* body = request->GetBody();
  // A second text (the compile error, then "compile module failed:") starts a line of its
  // own rather than running on from the first.
  std::string text = EscapeErrorText(raw != nullptr ? raw : "");
  if (body->GetLength() > 0 && !text.empty()) text.insert(0, "<br/>");
  request->SetStatus(500);
  vyhttp_key_value* headers = request->GetResponseHeaders();
  headers->Set("Content-Type", "text/html; charset=gb2312");
  headers->Set("Server", kServerName);
  const size_t length = text.size();
  char count[24];
  std::snprintf(count, sizeof count, "%lld", static_cast<long long>(body->GetLength()) + static_cast<long long>(length));
  headers->Set("Content-Length", count);
  headers->Set("Connection", "close");
  if (length > 0) body->Append(text.data(), static_cast<int32_t>(length));
}

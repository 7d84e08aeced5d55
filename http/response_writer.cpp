// Writing the response bytes: status line, sorted headers, cookies, forgotten cookies,
// blank line, body.
#include <cstring>

#include "http/cookie_text.h"
#include "http/socket_request.h"
#include "http/status_text.h"

namespace {

// A response cut short by a lack of memory must not be sent: the request is dropped.
void Put(CSocketBuffer& out, const char* data, int32_t length) {
  if (!out.AppendBytes(data, length)) throw xexception(101);
}

void PutText(CSocketBuffer& out, const char* text) { Put(out, text, static_cast<int32_t>(std::strlen(text))); }

// Appends the text without its CR and LF bytes, so that no header or cookie text can
// end its line early and start another.
void PutLineSafe(CSocketBuffer& out, const char* text) {
  const char* run = text;
  for (const char* p = text;; ++p) {
    if (*p == '\r' || *p == '\n' || *p == 0) {
      Put(out, run, static_cast<int32_t>(p - run));
      if (*p == 0) return;
      run = p + 1;
    }
  }
}

}  // namespace

void CSocketRequest::BuildResponse() {
  CSocketBuffer& out = *response_;
  int32_t before = out.GetLength();
  out.AppendFormat("HTTP/1.1 %d %s\r\n", status_, StatusText(status_));
  if (out.GetLength() == before) throw xexception(101);
  for (int32_t i = 0; i < responseHeaders_.GetCount(); ++i) {
    PutLineSafe(out, responseHeaders_.GetKey(i));
    PutText(out, ": ");
    PutLineSafe(out, responseHeaders_.GetValue(i));
    PutText(out, "\r\n");
  }
  for (int32_t i = 0; i < responseCookies_.GetCount(); ++i) {
    PutText(out, "Set-Cookie: ");
    PutLineSafe(out, responseCookies_.GetKey(i));
    PutText(out, "=");
    PutText(out, EncodeCookieValue(responseCookies_.GetValue(i)).c_str());
    PutText(out, ";path=/;httponly\r\n");
  }
  for (int32_t i = 0; i < removedCookies_.GetCount(); ++i) {
    PutText(out, "Set-Cookie: ");
    PutLineSafe(out, removedCookies_.GetKey(i));
    PutText(out, "=");
    PutText(out, kExpiredCookieAttributes);
    PutText(out, "\r\n");
  }
  PutText(out, "\r\n");
  Put(out, body_->GetData(), body_->GetLength());
}

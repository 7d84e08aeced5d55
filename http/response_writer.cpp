// Writing the response bytes: status line, sorted headers, cookies, forgotten cookies,
// blank line, body.
#include <strings.h>

#include <charconv>
#include <cstdint>
#include <cstring>

#include "http/cookie_text.h"
#include "http/memory_body.h"
#include "http/socket_request.h"
#include "http/status_text.h"

namespace {

// Gathers the response's small pieces and appends them to the buffer in few calls.
class ResponseText {
 public:
  explicit ResponseText(CSocketBuffer& out) : out_(out) {}
  ~ResponseText() = default;
  ResponseText(const ResponseText&) = delete;
  ResponseText& operator=(const ResponseText&) = delete;

  void Put(const char* data, size_t length) {
    if (length > sizeof text_ - used_) {
      Flush();
      if (length > sizeof text_) return Append(data, length);
    }
    std::memcpy(text_ + used_, data, length);
    used_ += length;
  }
  void PutText(const char* text) { Put(text, std::strlen(text)); }
  // The text without its CR and LF bytes, so that no header or cookie text can end its
  // line early and start another.
  void PutLineSafe(const char* text) {
    for (;;) {
      const size_t run = std::strcspn(text, "\r\n");
      Put(text, run);
      if (text[run] == 0) return;
      text += run + 1;
    }
  }
  void Flush() {
    Append(text_, used_);
    used_ = 0;
  }

 private:
  // A response cut short by a lack of memory must not be sent: the request is dropped.
  void Append(const char* data, size_t length) {
    if (length > INT32_MAX || !out_.AppendBytes(data, static_cast<int32_t>(length))) throw xexception(101);
  }

  CSocketBuffer& out_;
  char text_[1024];
  size_t used_ = 0;
};

// Looks at the value first: few values begin with "c".
bool SaysClose(const char* key, const char* value) {
  return (*value == 'c' || *value == 'C') && strcasecmp(value, "close") == 0 && strcasecmp(key, "Connection") == 0;
}

// Looks at the first letter first: most requests are GET or POST.
bool IsHeadMethod(const char* method) { return (*method == 'H' || *method == 'h') && strcasecmp(method, "head") == 0; }

// Bodies from this size on are sent from their own block rather than copied behind the head.
constexpr int32_t kMovedBodyLength = 64 * 1024;
// Cookies of this many bytes or more have their room in the head made at once.
constexpr int64_t kLargeCookieBytes = 64 * 1024;
// Room beside the cookies for the status line, the headers and a "Set-Cookie" line's words
// (";secure" among them).
constexpr int64_t kHeadRoom = 16 * 1024;
constexpr int64_t kCookieLineBytes = 40;

}  // namespace

void CSocketRequest::ReserveForLargeCookies() {
  int64_t cookieBytes = 0;
  responseCookies_.ForEach([&](const char* key, const char* value) {
    cookieBytes += static_cast<int64_t>(std::strlen(key) + std::strlen(value)) + kCookieLineBytes;
  });
  if (cookieBytes < kLargeCookieBytes) return;
  const int32_t body = body_->GetLength() < kMovedBodyLength ? body_->GetLength() : 0;
  const int64_t head = int64_t{response_->GetLength()} + cookieBytes + kHeadRoom + body;
  // Grown by doubling, a head of large cookies would hold twice their room while it moves.
  if (head <= INT32_MAX) response_->Reserve(static_cast<int32_t>(head));
}

void CSocketRequest::BuildResponse() {
  if (clientCloses_) responseHeaders_.Set("Connection", "close");
  // A HEAD answer is its head alone, whoever filled in a body (a redirect's page, an error
  // page): a client reads no body after it, so any byte would start the next answer.
  const bool head = IsHeadMethod(GetMethod());
  if (head) {
    responseHeaders_.Set("Content-Length", "0");
    SetBodyFile(nullptr, 0);
  }
  ReserveForLargeCookies();
  ResponseText out(*response_);
  char status[16];
  const char* statusEnd = std::to_chars(status, status + sizeof status, status_).ptr;
  out.Put("HTTP/1.1 ", 9);
  out.Put(status, static_cast<size_t>(statusEnd - status));
  out.Put(" ", 1);
  out.PutText(StatusText(status_));
  out.Put("\r\n", 2);
  responseHeaders_.ForEach([&](const char* key, const char* value) {
    // A response that says "close" is the connection's last, whoever decided it.
    if (SaysClose(key, value)) closeAfter_ = true;
    out.PutLineSafe(key);
    out.Put(": ", 2);
    out.PutLineSafe(value);
    out.Put("\r\n", 2);
  });
  responseCookies_.ForEach([&](const char* key, const char* value) {
    out.PutText("Set-Cookie: ");
    out.PutLineSafe(key);
    out.Put("=", 1);
    out.PutText(value);
    out.PutText(";path=/;httponly");
    if (secureCookies_) out.PutText(kSecureCookieAttribute);
    out.Put("\r\n", 2);
  });
  removedCookies_.ForEach([&](const char* key, const char*) {
    out.PutText("Set-Cookie: ");
    out.PutLineSafe(key);
    out.Put("=", 1);
    out.PutText(kExpiredCookieAttributes);
    if (secureCookies_) out.PutText(kSecureCookieAttribute);
    out.Put("\r\n", 2);
  });
  out.Put("\r\n", 2);
  const int32_t length = head ? 0 : body_->GetLength();
  if (length >= kMovedBodyLength && !body_->IsShared() && !bodyFile_) {
    out.Flush();
    // Sent from where it lies, after the head: a large page never has two copies.
    SetBodyFile(new MemoryBody(*body_), length);
    return;
  }
  if (length > 0) out.Put(body_->GetData(), static_cast<size_t>(length));
  out.Flush();
}

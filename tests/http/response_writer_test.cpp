// The exact bytes of built responses.
#include <gtest/gtest.h>

#include <string>

#include "http/socket_request.h"
#include "http/status_text.h"
#include "request_fixture.h"

namespace {

std::string Built(CSocketRequest& request) {
  request.BuildResponse();
  return http_test::BytesOf(&request.Response());
}

TEST(StatusText, TableAndUnknownCodes) {
  struct {
    int code;
    const char* reason;
  } cases[] = {{100, "Continue"},
               {200, "OK"},
               {203, "Non - Authoritative Information"},
               {307, "Temporary Redirect"},
               {404, "Not Found"},
               {416, "Requested Range Not Satisfiable"},
               {505, "HTTP Version Not Supported"},
               {299, "StatusCodeError"},
               {0, "StatusCodeError"},
               {-1, "StatusCodeError"},
               {999, "StatusCodeError"}};
  for (const auto& c : cases) EXPECT_STREQ(StatusText(c.code), c.reason) << c.code;
}

TEST(ResponseWriter, EmptyResponseEndsAfterTheBlankLine) {
  CSocketRequest request;
  EXPECT_EQ(Built(request), "HTTP/1.1 200 OK\r\n\r\n");
}

TEST(ResponseWriter, HeadersSortedCookiesInNameOrderThenBody) {
  CSocketRequest request;
  request.SetStatus(299);
  vyhttp_key_value* headers = request.GetResponseHeaders();
  headers->Set("Server", "Quellmark VYAS 1.0");
  headers->Set("Content-Type", "text/html");
  headers->Set("Content-Length", "5");
  headers->Set("Content-Type", "text/plain");  // last value wins
  headers->Set("X-Empty", "");
  request.SetCookie("__sid__", "abc");
  request.SetCookie("a", "");
  request.GetBody()->Append("hello", 5);
  EXPECT_EQ(Built(request),
            "HTTP/1.1 299 StatusCodeError\r\n"
            "Content-Length: 5\r\n"
            "Content-Type: text/plain\r\n"
            "Server: Quellmark VYAS 1.0\r\n"
            "X-Empty: \r\n"
            "Set-Cookie: __sid__=abc;path=/;httponly\r\n"
            "Set-Cookie: a=;path=/;httponly\r\n"
            "\r\n"
            "hello");
}

TEST(ResponseWriter, LongHeadersAndFormatLikeTextAreWrittenWhole) {
  CSocketRequest request;
  std::string name(2000, 'N');
  std::string value = "%s%n%d" + std::string(3000, 'v');
  request.GetResponseHeaders()->Set(name.c_str(), value.c_str());
  EXPECT_EQ(Built(request), "HTTP/1.1 200 OK\r\n" + name + ": " + value + "\r\n\r\n");
}

TEST(ResponseWriter, LineBreaksInHeadersAndCookiesCannotStartNewLines) {
  CSocketRequest request;
  request.GetResponseHeaders()->Set("Location", "/x\r\nSet-Cookie: evil=1");
  request.GetResponseHeaders()->Set("X\r\nY", "1");
  request.SetCookie("s\n", "v\r\n\r\n<html>");
  EXPECT_EQ(Built(request),
            "HTTP/1.1 200 OK\r\n"
            "Location: /xSet-Cookie: evil=1\r\n"
            "XY: 1\r\n"
            "Set-Cookie: s=v<html>;path=/;httponly\r\n"
            "\r\n");
}

TEST(ResponseWriter, BinaryBodyIsCopiedByteForByte) {
  CSocketRequest request;
  std::string body("a\0b\r\n\xFF", 6);
  request.GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_EQ(Built(request), "HTTP/1.1 200 OK\r\n\r\n" + body);
}

}  // namespace

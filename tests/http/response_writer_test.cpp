// The exact bytes of built responses.
#include <gtest/gtest.h>

#include <string>

#include "common/page_memory.h"
#include "common/script_exception.h"
#include "http/request_parser.h"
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
            "Set-Cookie: s=v%0D%0A%0D%0A<html>;path=/;httponly\r\n"
            "\r\n");
}

// What a client is sent for a value, and what the request parser makes of it when the
// client brings the cookie back.
TEST(ResponseWriter, CookieValuesAreEncodedAndComeBackWhole) {
  struct {
    const char* value;
    const char* sent;
  } cases[] = {
      {"plain-value_1.2", "plain-value_1.2"},
      {"a=b", "a%3Db"},
      {"a;domain=evil.example;b", "a%3Bdomain%3Devil.example%3Bb"},
      {"v\r\nSet-Cookie: evil=1", "v%0D%0ASet-Cookie:%20evil%3D1"},
      {"100% + 1, more", "100%25%20%2B%201%2C%20more"},
      {"%41", "%2541"},
      {"\t\x01\x7F", "%09%01%7F"},
      {" edged ", "%20edged%20"},
      {"\xD6\xD0\xCE\xC4;1", "%E4%B8%AD%E6%96%87%3B1"},  // "中文;1" goes out as UTF-8
      {"\xFF\xFF", "%FF%FF"},                                // no ANSI text: bytes as they are
  };
  for (const auto& c : cases) {
    CSocketRequest request;
    request.SetCookie("k", c.value);
    const std::string built = Built(request);
    EXPECT_EQ(built, "HTTP/1.1 200 OK\r\nSet-Cookie: k=" + std::string(c.sent) + ";path=/;httponly\r\n\r\n")
        << c.value;
    auto back = http_test::MakeRequest("GET /p HTTP/1.1\r\nCookie: k=" + std::string(c.sent) + "\r\n\r\n");
    HttpHooks hooks = http_test::RecordingHooks();
    ASSERT_EQ(ParseRequest(*back, hooks), ParseOutcome::kParsed) << c.value;
    ASSERT_EQ(back->Cookies().GetCount(), 1) << c.value;
    // The parser trims blanks at the ends of cookie values, as it always has.
    sstring expected(c.value);
    expected.TrimLeftIfSpace().TrimRightIfSpace();
    EXPECT_STREQ(back->Cookies().Get("k"), expected.c_str()) << c.value;
  }
}

TEST(ResponseWriter, RemovedCookiesExpireAndTheLaterCallDecides) {
  CSocketRequest request;
  request.SetCookie("kept", "1");
  request.SetCookie("gone", "2");
  request.AddRemovedName("gone");
  request.AddRemovedName("never-set");
  request.AddRemovedName("never-set");
  request.AddRemovedName("back");
  request.SetCookie("back", "3");
  EXPECT_EQ(Built(request),
            "HTTP/1.1 200 OK\r\n"
            "Set-Cookie: back=3;path=/;httponly\r\n"
            "Set-Cookie: kept=1;path=/;httponly\r\n"
            "Set-Cookie: gone=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
            "Set-Cookie: never-set=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
            "\r\n");
}

// A cookie set while a page runs is encoded then, within the page's bound, which counts its
// copy in the answer's head as well: one the bound cannot hold stops the page before it is made.
TEST(ResponseWriter, ACookieIsEncodedWithinThePagesBound) {
  constexpr int64_t kKiB = 1024;
  PageMemoryMeter meter;
  meter.limit = 1024 * kKiB;
  CSocketRequest request;
  {
    page_memory::Binding bound(&meter);
    // 100 KiB of ";" go out as 300 KiB, kept once and copied once into the head.
    request.SetCookie("fits", std::string(100 * kKiB, ';').c_str());
    EXPECT_GE(meter.used, 600 * kKiB);
    std::string refused = "<no exception>";
    try {
      request.SetCookie("large", std::string(100 * kKiB, ';').c_str());
    } catch (IScriptException* error) {
      sobject<IScriptException> held(error);
      refused = error->GetDescription();
    }
    EXPECT_EQ(refused, "out of memory");
  }
  std::string encoded;
  for (int i = 0; i < 100 * kKiB; ++i) encoded += "%3B";
  // The refused cookie is not kept.
  EXPECT_TRUE(Built(request) == "HTTP/1.1 200 OK\r\nSet-Cookie: fits=" + encoded + ";path=/;httponly\r\n\r\n");
}

// Behind TLS every cookie line, a forgetting one too, keeps the browser from sending the
// cookie over plain http.
TEST(ResponseWriter, ASecureServersCookiesAreMarkedSecure) {
  CSocketRequest request;
  request.SetSecureCookies(true);
  request.SetCookie("__sid__", "abc");
  request.AddRemovedName("gone");
  EXPECT_EQ(Built(request),
            "HTTP/1.1 200 OK\r\n"
            "Set-Cookie: __sid__=abc;path=/;httponly;secure\r\n"
            "Set-Cookie: gone=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT;secure\r\n"
            "\r\n");
  ASSERT_TRUE(request.Recycle());
  request.SetCookie("__sid__", "abc");
  EXPECT_EQ(Built(request), "HTTP/1.1 200 OK\r\nSet-Cookie: __sid__=abc;path=/;httponly\r\n\r\n")
      << "a reused request starts plain";
}

// A cookie replaced or removed while the page runs leaves the answer's head, and so gives back
// the room its copy there was counted for, once: the page may then set another of that size.
TEST(ResponseWriter, ACookieReplacedOrRemovedGivesBackItsRoomInTheHead) {
  constexpr int64_t kKiB = 1024;
  const std::string large(100 * kKiB, ';');
  std::string encoded;
  for (int i = 0; i < 100 * kKiB; ++i) encoded += "%3B";
  const std::string removed = "Set-Cookie: a=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n";
  struct {
    const char* what;
    bool replaced;
    std::string head;
  } cases[] = {
      {"replaced", true,
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=x;path=/;httponly\r\nSet-Cookie: b=" + encoded + ";path=/;httponly\r\n\r\n"},
      {"removed", false, "HTTP/1.1 200 OK\r\nSet-Cookie: b=" + encoded + ";path=/;httponly\r\n" + removed + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageMemoryMeter meter;
    meter.limit = 1100 * kKiB;
    CSocketRequest request;
    {
      page_memory::Binding bound(&meter);
      std::string refused = "<no exception>";
      try {
        // Each value is kept as 300 KiB and counted 300 KiB more for its copy in the head.
        request.SetCookie("a", large.c_str());
        if (c.replaced) {
          request.SetCookie("a", "x");
        } else {
          request.AddRemovedName("a");
          request.AddRemovedName("a");
        }
        request.SetCookie("b", large.c_str());
      } catch (IScriptException* error) {
        sobject<IScriptException> held(error);
        refused = error->GetDescription();
      }
      EXPECT_EQ(refused, "<no exception>");
      // Both kept texts and b's copy in the head stay counted: a's room is given back once.
      EXPECT_GE(meter.used, 900 * kKiB);
    }
    EXPECT_TRUE(Built(request) == c.head);
  }
}

TEST(ResponseWriter, BinaryBodyIsCopiedByteForByte) {
  CSocketRequest request;
  std::string body("a\0b\r\n\xFF", 6);
  request.GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_EQ(Built(request), "HTTP/1.1 200 OK\r\n\r\n" + body);
}

}  // namespace

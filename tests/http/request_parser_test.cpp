// Raw requests and what the parser makes of them: fields, refusals and reported events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/request_parser.h"
#include "platform/trace.h"
#include "request_fixture.h"

namespace {

using http_test::Events;
using http_test::MakeRequest;
using http_test::RecordingHooks;

// Entries are joined as key=value with '|' in the store's own index order. The expected strings
// therefore pin down the order too: form keys come sorted, and a replaced header keeps its place.
std::string Dump(CHttpKeyValue& store) {
  std::string text;
  for (int32_t i = 0; i < store.GetCount(); ++i) {
    if (!text.empty()) text += "|";
    text += std::string(store.GetKey(i)) + "=" + store.GetValue(i);
  }
  return text;
}

// For failing cases, method and path record how far parsing got before it stopped. For example,
// "no version" still has method GET but an empty path.
struct ParseCase {
  const char* name;
  std::string raw;
  ParseOutcome outcome;
  const char* event;  // the kind 1 text, or "" for none
  const char* method;
  const char* path;
  const char* query;
  const char* headers;
  const char* cookies;
  const char* form;
};

const std::vector<ParseCase>& Cases() {
  // The table is built once and shared by every run of the test. Embedded zero bytes are spliced
  // in with std::string(1, '\0'), because a string literal would end there.
  static const std::vector<ParseCase> cases = {
      {"plain get", "GET /index.vyh HTTP/1.1\r\nHost: h\r\n\r\n", ParseOutcome::kParsed, "", "GET",
       "/index.vyh", "", "Host=h", "", ""},
      {"lower-case method", "get /p HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "get", "/p", "", "", "", ""},
      {"any method word", "BREW /p HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "BREW", "/p", "", "", "", ""},
      {"any HTTP/1 minor version", "GET /p HTTP/1.0\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p", "", "",
       "", ""},
      {"another major version", "GET /p HTTP/2.0\r\n\r\n", ParseOutcome::kUnsupportedVersion,
       "error http version", "GET", "", "", "", "", ""},
      {"no version", "GET /p\r\n\r\n", ParseOutcome::kFailed, "error http version", "GET", "", "", "", "", ""},
      {"not HTTP", "GET /p FOO/1.1\r\n\r\n", ParseOutcome::kFailed, "error http version", "GET", "", "", "",
       "", ""},
      {"protocol name in lower case", "GET /p http/1.1\r\n\r\n", ParseOutcome::kFailed, "error http version",
       "GET", "", "", "", "", ""},
      {"long minor version", "GET /p HTTP/1.10000000000\r\n\r\n", ParseOutcome::kFailed,
       "error http version", "GET", "", "", "", "", ""},
      {"more after the version", "GET /p HTTP/1.1 x\r\n\r\n", ParseOutcome::kFailed, "error http version",
       "GET", "", "", "", "", ""},
      {"two spaces before the version", "GET /p  HTTP/1.1\r\n\r\n", ParseOutcome::kFailed,
       "error http version", "GET", "", "", "", "", ""},
      {"zero byte in the url", "GET /a.txt" + std::string(1, '\0') + ".html HTTP/1.1\r\n\r\n",
       ParseOutcome::kFailed, "bad request", "", "", "", "", "", ""},
      {"zero byte ending the line", "GET /p.vyh HTTP/1.1" + std::string(1, '\0') + "\r\n\r\n",
       ParseOutcome::kFailed, "bad request", "", "", "", "", "", ""},
      {"no line end", "GET /p HTTP/1.1", ParseOutcome::kFailed, "bad request", "", "", "", "", "", ""},
      {"lone carriage return", "GET /p HTTP/1.1\r", ParseOutcome::kFailed, "bad request", "", "", "", "", "",
       ""},
      {"two spaces before the url", "GET  /p HTTP/1.1\r\n\r\n", ParseOutcome::kFailed, "error request url path",
       "GET", "", "", "", "", ""},
      {"no url", "GET\r\n\r\n", ParseOutcome::kFailed, "error request url path", "GET", "", "", "", "", ""},
      {"space ends the line", "GET \r\n\r\n", ParseOutcome::kFailed, "error request url path", "GET", "", "",
       "", "", ""},
      {"decoded path and query keys lowered", "GET /a%20b+c?X=1&y=%41+b HTTP/1.1\r\n\r\n", ParseOutcome::kParsed,
       "", "GET", "/a b c", "x=1|y=A b", "", "", ""},
      {"first question mark splits", "GET /p?a=1?b=2 HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p",
       "a=1?b", "", "", ""},
      {"short percent copied as it is", "GET /c%2 HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/c%2", "",
       "", "", ""},
      {"percent at the end", "GET /c% HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/c%", "", "", "", ""},
      {"non-hex digits count as bytes", "GET /%zz HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET",
       "/\x1A", "", "", "", ""},
      {"percent-encoded utf-8 path becomes gbk", "GET /%E4%BD%A0%E5%A5%BD.vyh HTTP/1.1\r\n\r\n",
       ParseOutcome::kParsed, "", "GET", "/\xC4\xE3\xBA\xC3.vyh", "", "", "", ""},
      {"percent-encoded gbk path kept", "GET /%C4%E3 HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET",
       "/\xC4\xE3", "", "", "", ""},
      {"raw utf-8 path without escapes not converted", "GET /\xE4\xBD\xA0 HTTP/1.1\r\n\r\n",
       ParseOutcome::kParsed, "", "GET", "/\xE4\xBD\xA0", "", "", "", ""},
      {"utf-8 query value becomes gbk", "GET /p?q=%E4%BD%A0 HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET",
       "/p", "q=\xC4\xE3", "", "", ""},
      {"query pieces: empty skipped, no value, extra equals dropped, last wins",
       "GET /p?a=1&&b&c=x=y&A=2& HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p", "a=2|b=|c=x", "",
       "", ""},
      {"header without blank loses its first character", "GET /p HTTP/1.1\r\nX-A:abc\r\n\r\n",
       ParseOutcome::kParsed, "", "GET", "/p", "", "X-A=bc", "", ""},
      {"colon ending the line gives the empty value", "GET /p HTTP/1.1\r\nX-A:\r\nX-B: b\r\n\r\n",
       ParseOutcome::kParsed, "", "GET", "/p", "", "X-A=|X-B=b", "", ""},
      {"one character after the colon", "GET /p HTTP/1.1\r\nX-A: \r\n\r\n", ParseOutcome::kParsed, "", "GET",
       "/p", "", "X-A=", "", ""},
      {"repeated header in any case replaces, the later name kept",
       "GET /p HTTP/1.1\r\nX: 1\r\nY: 2\r\nx: 3\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p", "", "x=3|Y=2", "",
       ""},
      {"header without colon", "GET /p HTTP/1.1\r\nHost h\r\n\r\n", ParseOutcome::kFailed, "error http header",
       "GET", "/p", "", "", "", ""},
      {"headers without blank line", "GET /p HTTP/1.1\r\nHost: h\r\n", ParseOutcome::kFailed,
       "error http header", "GET", "/p", "", "Host=h", "", ""},
      {"header line without line end", "GET /p HTTP/1.1\r\nHost: h", ParseOutcome::kFailed, "error http header",
       "GET", "/p", "", "", "", ""},
      {"cookies trimmed and decoded", "GET /p HTTP/1.1\r\nCookie: a = 1 ; B=%41+ ; c\r\n\r\n",
       ParseOutcome::kParsed, "", "GET", "/p", "", "Cookie=a = 1 ; B=%41+ ; c", "B=A|a=1|c=", ""},
      {"cookie header name in any case", "GET /p HTTP/1.1\r\ncOOKIE: s=%E4%BD%A0\r\n\r\n", ParseOutcome::kParsed,
       "", "GET", "/p", "", "cOOKIE=s=%E4%BD%A0", "s=\xC4\xE3", ""},
      {"tab-led cookie name untrimmed", "GET /p HTTP/1.1\r\nCookie: x=1;\tt=2\r\n\r\n", ParseOutcome::kParsed, "",
       "GET", "/p", "", "Cookie=x=1;\tt=2", "\tt=2|x=1", ""},
      {"form body: keys lowered, last value kept",
       "POST /f HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; charset=gbk\r\n\r\n"
       "Name=1&name=%E4%BD%A0&&z",
       ParseOutcome::kParsed, "", "POST", "/f", "",
       "Content-Type=application/x-www-form-urlencoded; charset=gbk", "", "name=\xC4\xE3|z="},
      {"form keys in any order with repeats: sorted, the last kept",
       "POST /f HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\nc=1&B=2&a=3&b=4&c=5",
       ParseOutcome::kParsed, "", "POST", "/f", "", "Content-Type=application/x-www-form-urlencoded", "",
       "a=3|b=4|c=5"},
      {"query: empty key, equals right after equals, decoded zero byte ends the value",
       "GET /p?=v&k==w&z=x%00y HTTP/1.1\r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p", "=v|k=|z=x", "", "",
       ""},
      {"repeated cookie keeps the last; a separator at the end adds the empty name",
       "GET /p HTTP/1.1\r\nCookie: a=1; b=%20x%20 ; a=2; \r\n\r\n", ParseOutcome::kParsed, "", "GET", "/p", "",
       "Cookie=a=1; b=%20x%20 ; a=2; ", "=|a=2|b=x", ""},
      {"form under a header name in lower case",
       "POST /f HTTP/1.1\r\ncontent-type: application/x-www-form-urlencoded\r\n\r\na=1", ParseOutcome::kParsed, "",
       "POST", "/f", "", "content-type=application/x-www-form-urlencoded", "", "a=1"},
      {"form under a media type in capitals, its value kept as sent",
       "POST /f HTTP/1.1\r\nContent-Type: Application/X-WWW-Form-Urlencoded\r\n\r\na=1", ParseOutcome::kParsed, "",
       "POST", "/f", "", "Content-Type=Application/X-WWW-Form-Urlencoded", "", "a=1"},
      {"no form under another media type",
       "POST /f HTTP/1.1\r\nContent-Type: application/x-www-form-urlencode\r\n\r\na=1", ParseOutcome::kParsed, "",
       "POST", "/f", "", "Content-Type=application/x-www-form-urlencode", "", ""},
      {"form body read up to a zero byte",
       "POST /f HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\na=1" + std::string(1, '\0') +
           "b=2",
       ParseOutcome::kParsed, "", "POST", "/f", "", "Content-Type=application/x-www-form-urlencoded", "", "a=1"},
  };
  return cases;
}

TEST(RequestParser, TableOfRawRequests) {
  for (const ParseCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // RecordingHooks clears the recorded events and the last path, so each case sees only its own
    // events.
    HttpHooks hooks = RecordingHooks();
    auto request = MakeRequest(c.raw);
    EXPECT_EQ(ParseRequest(*request, hooks), c.outcome);
    // An empty expected text means that no event may be reported. Otherwise exactly one event of
    // kind 1 with that text is expected.
    if (*c.event != 0) {
      ASSERT_EQ(Events().size(), 1u);
      EXPECT_EQ(Events()[0].kind, 1);
      EXPECT_EQ(Events()[0].text, c.event);
    } else {
      EXPECT_TRUE(Events().empty());
    }
    // Every field is checked even when parsing fails. This shows what was filled in before the
    // failure, such as the "Host=h" header kept when the blank line is missing.
    EXPECT_STREQ(request->GetMethod(), c.method);
    EXPECT_STREQ(request->GetPath(), c.path);
    EXPECT_EQ(Dump(request->QueryParams()), c.query);
    EXPECT_EQ(Dump(request->Headers()), c.headers);
    EXPECT_EQ(Dump(request->Cookies()), c.cookies);
    EXPECT_EQ(Dump(request->FormParams()), c.form);
  }
}

TEST(RequestParser, UrlIsKeptWholeAndConverterSeesTheDecodedPath) {
  HttpHooks hooks = RecordingHooks();
  auto request = MakeRequest("GET /app/%41.vyh?x=%20 HTTP/1.1\r\n\r\n");
  ASSERT_EQ(ParseRequest(*request, hooks), ParseOutcome::kParsed);
  // GetUrl keeps the request target as sent, escapes and query included. The converter is given
  // only the decoded path, and AcceptPath's "/www" prefix shows up in the file path.
  EXPECT_STREQ(request->GetUrl(), "/app/%41.vyh?x=%20");
  EXPECT_EQ(http_test::LastPath(), "/app/A.vyh");
  EXPECT_STREQ(request->GetFilePath(), "/www/app/A.vyh");
}

// Returning nonzero is what ParseRequest reports as kRefused. The status and header are set here
// so that the refusal carries its own answer.
int32_t RefuseWith404(vyhttp_request* request, const char*, char*) {
  request->SetStatus(404);
  request->GetResponseHeaders()->Set("Content-Length", "0");
  return 1;
}

// All kVyhttpFilePathSize bytes are filled with 'f' and no terminating zero is written.
int32_t OverfillFilePath(vyhttp_request*, const char*, char* filePath) {
  std::string(kVyhttpFilePathSize, 'f').copy(filePath, kVyhttpFilePathSize);
  return 0;
}

TEST(RequestParser, ConverterRefusalAndMissingConverter) {
  HttpHooks hooks = RecordingHooks();
  hooks.converter = RefuseWith404;
  auto refused = MakeRequest("GET /p?a=1 HTTP/1.1\r\nX: y\r\n\r\n");
  EXPECT_EQ(ParseRequest(*refused, hooks), ParseOutcome::kRefused);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].text, "convert to file path failed.");
  // Nothing past the refusal is parsed.
  EXPECT_EQ(refused->QueryParams().GetCount(), 0);
  EXPECT_EQ(refused->Headers().GetCount(), 0);

  hooks = RecordingHooks();
  hooks.converter = nullptr;
  auto unconverted = MakeRequest("GET /p HTTP/1.1\r\n\r\n");
  // Without a converter the request fails rather than being refused, and the event's text is "no
  // file convertor".
  EXPECT_EQ(ParseRequest(*unconverted, hooks), ParseOutcome::kFailed);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].text, "no file convertor");

  // A converter that fills the whole block still leaves a terminated file path.
  hooks = RecordingHooks();
  hooks.converter = OverfillFilePath;
  auto full = MakeRequest("GET /p HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ParseRequest(*full, hooks), ParseOutcome::kParsed);
  // The last byte of the block is replaced by a terminator, leaving kVyhttpFilePathSize - 1 'f'
  // bytes.
  EXPECT_EQ(std::string(full->GetFilePath()), std::string(kVyhttpFilePathSize - 1, 'f'));
}

TEST(RequestParser, WithoutLogHandlerErrorsGoToTheTraceSink) {
  std::vector<std::string> lines;
  // The sink captures `lines` by reference.
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  HttpHooks hooks = RecordingHooks();
  hooks.log = nullptr;
  auto request = MakeRequest("GET /p HTTP/1.1");
  EXPECT_EQ(ParseRequest(*request, hooks), ParseOutcome::kFailed);
  // The sink is removed before the checks so that it never outlives the `lines` vector it
  // captured.
  platform::SetTraceSink(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"bad request"});
}

TEST(RequestParser, EmptyRequestFailsCleanly) {
  HttpHooks hooks = RecordingHooks();
  CSocketRequest request;
  // A request with no data appended fails with the same "bad request" as a request line with no
  // line end.
  EXPECT_EQ(ParseRequest(request, hooks), ParseOutcome::kFailed);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].text, "bad request");
}

}  // namespace

// Static files answered by the handler with their type, date and cache lifetime, and the
// server's error page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "http/socket_request.h"
#include "server/error_page.h"
#include "tests/server/server_fixture.h"

namespace {

using server_test::Answer;
using server_test::Request;
using server_test::TestRoot;

constexpr int64_t kModified = 1388563509;  // Wed, 01 Jan 2014 08:05:09 GMT
const std::string kModifiedText = "Wed, 01 Jan 2014 08:05:09 GMT";

// The access and modification times are both set to the whole second given. A relative path
// resolves from the current directory. The ASSERT returns only from this helper, so the calling
// test carries on.
void SetModified(const std::string& path, int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The mime table has a "pct" type holding printf-style % text, to show it is copied, not
// formatted. big.html is 1001 bytes, one past maxfilesize:1000. folder/.keep makes www/folder a
// directory with no default file. Only five files get the fixed time.
class StaticFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_.Write("mime_types.txt", "css\ttext/css\nhtml\ttext/html\npct\ttext/%s; charset=%d\npng\timage/png\n");
    root_.Write("www/page.html", "<p>hello</p>");
    root_.Write("www/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    root_.Write("www/empty.html", "");
    root_.Write("www/data.bin", "0123456789");
    root_.Write("www/odd.pct", "odd");
    root_.Write("www/big.html", std::string(1001, 'x'));
    root_.Write("www/folder/.keep", "");
    for (const char* name : {"page.html", "logo.png", "empty.html", "data.bin", "odd.pct"}) {
      SetModified(root_ / ("www/" + std::string(name)), kModified);
    }
    root_.WriteConfig("config { server { maxfilesize:1000 } vd { path:" + root_ / "www" +
                      " files { 1:html 2:png 3:bin 4:pct 5:\"\" } } }");
    ASSERT_TRUE(root_.Load());
  }

  TestRoot root_;
};

// A full answer carries exactly these six headers, with a lifetime of 86400 seconds. The
// Content-Length of 12 is the byte count of "<p>hello</p>". The binary body comes back byte for
// byte, NUL bytes included.
TEST_F(StaticFiles, AFileWithItsTypeDateAndLifetime) {
  Answer answer = Request("/page.html");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers, (std::map<std::string, std::string>{
                                {"Cache-Control", "max-age=86400"},
                                {"Connection", "keep-alive"},
                                {"Content-Length", "12"},
                                {"Content-Type", "text/html"},
                                {"Last-Modified", kModifiedText},
                                {"Server", "Quellmark VYAS 1.0"},
                            }));
  EXPECT_EQ(answer.body, "<p>hello</p>");

  answer = Request("/logo.png");
  EXPECT_EQ(answer.headers["Content-Type"], "image/png");
  EXPECT_EQ(answer.body, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  EXPECT_EQ(Request("/data.bin").headers["Content-Type"], "text/plain") << "not in the table";
  EXPECT_EQ(Request("/odd.pct").headers["Content-Type"], "text/%s; charset=%d") << "never a format";
}

// The header earns a 304 when its date is not before the file's time and not after the server's
// clock. The rows show it is honoured only with a trailing "; length=" part. An impossible day or
// a month name in the wrong case falls back to a full 200.
TEST_F(StaticFiles, NotModifiedWhenTheClientsCopyIsCurrent) {
  const std::string ims = "If-Modified-Since: ";
  const std::string tail = "; length=12\r\n";
  const struct {
    std::string header;
    int32_t status;
  } cases[] = {
      {ims + kModifiedText + tail, 304},
      {ims + "Thu, 02 Jan 2014 00:00:00 GMT" + tail, 304},          // later than the file
      {ims + "Wed, 01 Jan 2014 08:05:08 GMT" + tail, 200},          // a second earlier
      {ims + kModifiedText + "\r\n", 200},                           // the plain form is too short
      {ims + "Wed, 01 jan 2014 08:05:09 GMT" + tail, 200},          // month names match exactly
      {"if-modified-since: " + kModifiedText + tail, 304},          // header names in any case
      {ims + "Sun, 30 Feb 2014 08:05:09 GMT" + tail, 200},          // no such day
      {ims + "Fri, 01 Jan 2100 00:00:00 GMT" + tail, 200},          // later than the server's clock
      {"", 200},
  };
  for (const auto& c : cases) {
    Answer answer = Request("/page.html", "GET", c.header);
    EXPECT_EQ(answer.status, c.status) << c.header;
    // A 304 carries a shorter lifetime of 300, a Content-Length of 0 and no Content-Type.
    if (c.status != 304) continue;
    EXPECT_EQ(answer.headers, (std::map<std::string, std::string>{
                                  {"Cache-Control", "max-age=300"},
                                  {"Connection", "keep-alive"},
                                  {"Content-Length", "0"},
                                  {"Last-Modified", kModifiedText},
                                  {"Server", "Quellmark VYAS 1.0"},
                              }));
    EXPECT_EQ(answer.body, "");
  }
}

TEST_F(StaticFiles, HeadAndEmptyFilesHaveNoBody) {
  // The method name is compared without regard to case. A HEAD answer keeps the Content-Type but
  // reports a length of 0 and sends no body.
  for (const char* method : {"HEAD", "head", "HeAd"}) {
    Answer answer = Request("/page.html", method);
    EXPECT_EQ(answer.status, 200) << method;
    EXPECT_EQ(answer.headers["Content-Length"], "0") << method;
    EXPECT_EQ(answer.headers["Content-Type"], "text/html") << method;
    EXPECT_EQ(answer.body, "") << method;
  }
  Answer answer = Request("/empty.html");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers["Content-Length"], "0");
  EXPECT_EQ(answer.body, "");
}

// An over-size file gets a 500 whose body is the reason text, with Content-Length counting its
// bytes and "Connection: close". The client still receives that answer before the close.
TEST_F(StaticFiles, FailuresGetTheErrorPage) {
  const struct {
    const char* target;
    const char* text;
  } cases[] = {
      {"/big.html", "file too large"},   // above "maxfilesize"
  };
  for (const auto& c : cases) {
    Answer answer = Request(c.target);
    EXPECT_EQ(answer.status, 500) << c.target;
    EXPECT_EQ(answer.body, c.text);
    EXPECT_EQ(answer.headers["Content-Type"], "text/html; charset=gb2312");
    EXPECT_EQ(answer.headers["Content-Length"], std::to_string(std::string(c.text).size()));
    EXPECT_EQ(answer.headers["Connection"], "close");
    EXPECT_FALSE(answer.dropped) << "the server still answers";
  }
}

// The network thread answers from a file kept open with exactly the bytes a worker sends;
// what it cannot answer without opening a file, or without a visit to log, it leaves.
TEST_F(StaticFiles, TheQuickPathAnswersAsTheWorkerDoes) {
  using server_test::QuickRequest;
  const struct {
    const char* target;
    const char* method;
    std::string headers;
    bool quick;  // once the worker has kept the file open
  } cases[] = {
      {"/page.html", "GET", "", true},
      {"/page.html", "HeAd", "", true},
      {"/page.html", "GET", "If-Modified-Since: " + kModifiedText + "; length=12\r\n", true},
      {"/empty.html", "GET", "", true},
      {"/missing.html", "GET", "", true},  // the resolver's 404 needs no handler
      {"/big.html", "GET", "", false},     // its error page is the worker's
      {"/folder", "GET", "", true},        // without a default file: the resolver's 404
  };
  // Each row asks the worker first, which keeps the file open, and then the quick path. The quick
  // answer must match in status, raw bytes and whether the connection dropped, not just in body.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.headers);
    const Answer worker = Request(c.target, c.method, c.headers);
    const Answer quick = QuickRequest(c.target, c.method, c.headers);
    EXPECT_EQ(quick.quick, c.quick);
    EXPECT_EQ(quick.status, worker.status);
    EXPECT_EQ(quick.bytes, worker.bytes);
    EXPECT_EQ(quick.dropped, worker.dropped);
  }

  // The file is rewritten and given back its old modification time. The quick path still sees that
  // the kept file is stale, so staleness is not judged by that time alone.
  const std::string page = root_ / "www/page.html";
  root_.Write("www/page.html", "<p>edited</p>");
  SetModified(page, kModified);
  Answer answer = QuickRequest("/page.html");
  EXPECT_FALSE(answer.quick) << "the kept file is no longer the file";
  EXPECT_EQ(answer.body, "<p>edited</p>");
  answer = QuickRequest("/page.html");
  EXPECT_TRUE(answer.quick) << "the edited file is kept in turn";
  EXPECT_EQ(answer.body, "<p>edited</p>");

  // visitLogging is flipped directly in the loaded settings and restored afterwards. A visit to
  // log does not push the request off the quick path.
  root_.settings().visitLogging = true;
  EXPECT_TRUE(QuickRequest("/page.html").quick) << "a visit to log is queued, never waited for";
  root_.settings().visitLogging = false;
}

// Three calls build one page. The second text follows a "<br/>", and a null text adds nothing.
// Text is HTML-escaped, but the engine's "<br/>" stays markup while a bare "<br>" is escaped.
// Content-Length counts the whole combined body.
TEST(ErrorPage, ASecondTextStartsItsOwnLineAndTheLengthCountsBoth) {
  CSocketRequest request;
  SendErrorPage(&request, "[3,4]syntax error near <b> & \"x\" 'y' \xD6\xD0<br/><br>");
  SendErrorPage(&request, "compile module failed:/a.vyh");
  SendErrorPage(&request, nullptr);
  EXPECT_EQ(request.GetStatus(), 500);
  const std::string body(request.GetBody()->GetData(), static_cast<size_t>(request.GetBody()->GetLength()));
  EXPECT_EQ(body,
            "[3,4]syntax error near &lt;b&gt; &amp; &quot;x&quot; &#39;y&#39; \xD6\xD0<br/>&lt;br&gt;"
            "<br/>compile module failed:/a.vyh")
      << "the text is escaped for HTML; only the engine's line breaks stay markup";
  EXPECT_EQ(std::string(request.GetResponseHeaders()->Get("Content-Length")), std::to_string(body.size()));
  EXPECT_STREQ(request.GetResponseHeaders()->Get("Server"), "Quellmark VYAS 1.0");
}

// A script page under a configured vd is answered with the 500 error page and its HTML content
// type rather than being run.
TEST(ScriptPages, AnswerWithTheErrorPageUntilTheyAreServed) {
  TestRoot root;
  root.Write("www/a.vyh", "@{ echo 1 }");
  root.WriteConfig("config { vd { path:" + root / "www" + " files { 1:vyh } } }");
  ASSERT_TRUE(root.Load());
  Answer answer = Request("/a.vyh");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.headers["Content-Type"], "text/html; charset=gb2312");
}

}  // namespace

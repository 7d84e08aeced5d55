// Script pages over real sockets from a started server: compiled pages and their files,
// errors, sessions through pages, and includes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/support/test_files.h"

namespace {

using http_test::BodyOf;
using server_test::Fetch;
using server_test::HeaderOf;
using server_test::Server;
using server_test::StatusLine;

// Three bytes that open every successful page body in these tests; an empty page is answered with
// exactly these bytes and Content-Length 3. Error bodies with status 500 do not carry them.
const std::string kMark = "\xEF\xBB\xBF";

// Pages of the unnamed application in "www", sessions in "sessions".
class PageRoot : public server_test::LiveRoot {
 public:
  // One unnamed application rooted at "www" handles three extensions and falls back to index.vyh;
  // sessions are kept under "sessions". The port comes from LiveRoot.
  PageRoot() {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " sessionpath:" + (*this / "sessions") +
                " }\n vd { path:" + (*this / "www") + " files { 1:vyh 2:aspx 3:html } defaultfiles { 1:index.vyh } }\n}\n");
  }
  // Sets the file's modification time, in seconds from now; the time set.
  int64_t SetTime(const std::string& name, int64_t fromNow) const {
    // Sets both access and modification times to now plus fromNow in whole seconds, and returns
    // that second so callers can compare it with ModifiedTime.
    const timespec when{static_cast<time_t>(std::time(nullptr) + fromNow), 0};
    const timespec times[2] = {when, when};
    EXPECT_EQ(utimensat(AT_FDCWD, (*this / name).c_str(), times, 0), 0) << name;
    return when.tv_sec;
  }
  int64_t ModifiedTime(const std::string& name) const {
    struct stat info {};
    // Returns -1 when stat fails, so a missing file never matches a time set earlier.
    return stat((*this / name).c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }
  size_t FileCount(const std::string& folder) const {
    // Counts only the folder's direct entries, so a subfolder counts as one entry.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(*this / folder), {}));
  }
};

class PagesOverSockets : public testing::Test {
 protected:
  // Each test starts the shared server on its own fresh PageRoot; root_ is built before SetUp
  // runs. TearDown stops the server so the next test's Init finds it stopped.
  void SetUp() override {
    Server()->Init(root_.path().c_str(), 1);
    ASSERT_EQ(Server()->Start(), 1);
  }
  void TearDown() override { Server()->Stop(); }

  std::string Request(const std::string& method, const std::string& path, const std::string& headers = "") {
    // Each extra header must end in CRLF; the final CRLF is the blank line that closes the header
    // block.
    return Fetch(root_.port(), method + " " + path + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n");
  }
  std::string Get(const std::string& path, const std::string& headers = "") { return Request("GET", path, headers); }
  std::string WithSession(const std::string& path, const std::string& id) {
    // The session id travels in the __sid__ cookie.
    return Get(path, "Cookie: __sid__=" + id + "\r\n");
  }

  PageRoot root_;
};

TEST_F(PagesOverSockets, APageWithItsHeaders) {
  root_.Write("www/page.vyh", "\xE4\xB8\xAD\xE6\x96\x87 @{ echo(1 + 1); }");  // UTF-8 source
  const std::string response = Get("/page.vyh");
  const std::string date = HeaderOf(response, "Date");
  EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT")))
      << date;
  // Content-Length 11 is 3 mark bytes, plus 6 bytes of UTF-8 text, plus the space, plus "2".
  EXPECT_EQ(response,
            "HTTP/1.1 200 OK\r\n"
            "Connection: keep-alive\r\n"
            "Content-Length: 11\r\n"
            "Content-Type: text/html; charset=UTF-8\r\n"
            "Date: " + date + "\r\n"
            "Server: Quellmark VYAS 1.0\r\n"
            "\r\n" + kMark + "\xE4\xB8\xAD\xE6\x96\x87 2");

  root_.Write("www/empty.aspx", "");
  const std::string empty = Get("/empty.aspx");
  EXPECT_EQ(HeaderOf(empty, "Content-Length"), "3");
  EXPECT_EQ(BodyOf(empty), kMark);
  // An empty page still gets a compiled file beside it.
  EXPECT_TRUE(root_.Exists("www/empty.vyhc"));

  // The method matches in either case. HEAD reports Content-Length 0, not the length a GET would
  // give.
  for (const char* method : {"HEAD", "head"}) {
    const std::string head = Request(method, "/page.vyh");
    EXPECT_EQ(StatusLine(head), "HTTP/1.1 200 OK") << method;
    EXPECT_EQ(HeaderOf(head, "Content-Length"), "0") << method;
    EXPECT_EQ(HeaderOf(head, "Content-Type"), "text/html; charset=UTF-8") << method;
    EXPECT_EQ(BodyOf(head), "") << method;
  }
}

TEST_F(PagesOverSockets, TheCompiledFileIsMadeReusedAndReplaced) {
  root_.Write("www/page.vyh", "one");
  // The source is dated 100 s back, so the compiled file written by the first request is newer
  // than it.
  root_.SetTime("www/page.vyh", -100);
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "one");
  ASSERT_TRUE(root_.Exists("www/page.vyhc"));
  // At -50 the compiled file is still newer than its source at -100, so the second request must
  // load it rather than rewrite it.
  const int64_t compiled = root_.SetTime("www/page.vyhc", -50);
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "one");
  EXPECT_EQ(root_.ModifiedTime("www/page.vyhc"), compiled) << "not compiled again";

  root_.Write("www/page.vyh", "two");
  // A source at -10 is newer than the compiled file at -50, which forces a compile. The new
  // compiled file then carries the source's second (checked below).
  const int64_t edited = root_.SetTime("www/page.vyh", -10);
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "two") << "a source newer than its compiled file";
  EXPECT_EQ(root_.ModifiedTime("www/page.vyhc"), edited) << "written again, in the second of its source";

  std::filesystem::remove(root_ / "www/page.vyh");
  // Clearing the cache drops the page held in memory, so the next request has to read the disk.
  EXPECT_TRUE(Server()->ClearCache());
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "two") << "from the compiled file alone";

  root_.Write("www/page.vyhc", "damaged");
  EXPECT_TRUE(Server()->ClearCache());
  const std::string refused = Get("/page.vyh");
  EXPECT_EQ(StatusLine(refused), "HTTP/1.1 500 Internal Server Error");
  // The 500 body names the URL path, not the file path on disk.
  EXPECT_EQ(BodyOf(refused), "load module failed:/page.vyh") << "the page as clients name it";

  root_.Write("www/page.vyh", "three");
  // Here the source is older than the damaged compiled file, yet it is compiled again because the
  // compiled file cannot be loaded.
  root_.SetTime("www/page.vyh", -100);
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "three") << "a damaged compiled file beside its source is replaced";
  EXPECT_TRUE(Server()->ClearCache());
  std::filesystem::remove(root_ / "www/page.vyh");
  EXPECT_EQ(BodyOf(Get("/page.vyh")), kMark + "three") << "and the new compiled file serves alone";

  std::filesystem::remove(root_ / "www/page.vyhc");
  // With both the source and the compiled file gone, the answer is 404.
  EXPECT_EQ(StatusLine(Get("/page.vyh")), "HTTP/1.1 404 Not Found");
}

TEST_F(PagesOverSockets, ConcurrentFirstRequestsLeaveOneValidCompiledFile) {
  std::string source = "@{ var i = 0; for (i = 0; i < 50; i++) echo(i, \",\"); end }";
  root_.Write("www/busy.vyh", source);
  std::vector<std::string> bodies(8);
  std::vector<std::thread> clients;
  // Each thread writes only its own element of bodies, so the threads never share a string.
  for (std::string& body : bodies) clients.emplace_back([&] { body = BodyOf(Get("/busy.vyh")); });
  for (std::thread& client : clients) client.join();
  for (const std::string& body : bodies) EXPECT_EQ(body, bodies[0]);
  // The 7 bytes are the 3 mark bytes followed by "0,1,".
  EXPECT_EQ(bodies[0].substr(0, 7), kMark + "0,1,");
  // A count of 3 leaves no room for a temporary file beside index.html, busy.vyh and busy.vyhc.
  EXPECT_EQ(root_.FileCount("www"), 3u) << "index.html, busy.vyh, busy.vyhc and no temporary file";
  std::filesystem::remove(root_ / "www/busy.vyh");
  EXPECT_TRUE(Server()->ClearCache());
  // With the source removed and the cache cleared, the compiled file that survived the race must
  // give the same output.
  EXPECT_EQ(BodyOf(Get("/busy.vyh")), bodies[0]);
}

// Files kept open are answered by the network thread, pages by workers: on one connection
// the answers still come back in request order.
TEST_F(PagesOverSockets, PipelinedPagesAndFilesOnOneConnectionArriveInOrder) {
  root_.Write("www/a.html", "<p>a</p>");
  root_.Write("www/answer.vyh", "@{ echo(6 * 7); }");
  http_test::LoopbackClient client(root_.port());
  std::string burst;
  std::vector<std::pair<std::string, std::string>> expected;  // status line, body
  const std::string ok = "HTTP/1.1 200 OK";
  // Eight requests per round over three rounds expect 24 answers, read back strictly in the order
  // sent.
  for (int round = 0; round < 3; ++round) {
    burst += http_test::Get("/a.html") + http_test::Get("/answer.vyh") + http_test::Get("/a.html") +
             "HEAD /a.html HTTP/1.1\r\nHost: t\r\n\r\n" + http_test::Get("/missing.html") +
             http_test::Get("/answer.vyh") + http_test::Get("/answer.vyh") + http_test::Get("/a.html");
    for (const auto& answer : std::vector<std::pair<std::string, std::string>>{
             {ok, "<p>a</p>"}, {ok, kMark + "42"}, {ok, "<p>a</p>"}, {ok, ""},
             {"HTTP/1.1 404 Not Found", ""}, {ok, kMark + "42"}, {ok, kMark + "42"}, {ok, "<p>a</p>"}}) {
      expected.push_back(answer);
    }
  }
  // The whole burst goes out in one send, so the server sees all the requests pipelined on one
  // connection.
  ASSERT_TRUE(client.Send(burst));
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string response = client.ReadResponse();
    EXPECT_EQ(StatusLine(response), expected[i].first) << "answer " << i;
    EXPECT_EQ(BodyOf(response), expected[i].second) << "answer " << i;
  }
}

TEST_F(PagesOverSockets, ErrorPages) {
  root_.Write("www/bad.vyh", "@{ var = ; }");
  // A compile error yields 500 with charset gb2312 and Connection: close. The body opens with the
  // page path and its [line,column], and ends with the handler's own text.
  const std::string bad = Get("/bad.vyh");
  EXPECT_EQ(StatusLine(bad), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(HeaderOf(bad, "Content-Type"), "text/html; charset=gb2312");
  EXPECT_EQ(HeaderOf(bad, "Connection"), "close");
  const std::string body = BodyOf(bad);
  const std::string tail = "<br/>compile module failed:/bad.vyh";
  EXPECT_TRUE(std::regex_search(body, std::regex("^/bad\\.vyh\\[1,\\d+\\]."))) << body;
  ASSERT_GT(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail) << "the compile error first, then the handler's text";
  EXPECT_EQ(HeaderOf(bad, "Content-Length"), std::to_string(body.size()));
  // A failed compile leaves no compiled file behind.
  EXPECT_FALSE(root_.Exists("www/bad.vyhc"));

  root_.Write("www/missing.vyh", "#import<none.vyh>#");
  // The message text precedes the missing include's path, which is resolved to "/none.vyh" from
  // the page's folder.
  EXPECT_EQ(BodyOf(Get("/missing.vyh")), "\xCE\xC4\xBC\xFE\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xA3\xBA"
                                         "/none.vyh"
                                         "<br/>compile module failed:/missing.vyh");

  // A zero byte is refused where it stands, also in an included file, never cut at.
  root_.Write("www/zero.vyh", std::string("AB\0CD@{ echo(\"x\"); }", 20));
  root_.Write("www/zero_inc.vyh", "<p>\n#import<zero.vyh>#");
  for (const char* page : {"zero", "zero_inc"}) {
    const std::string zero = Get(std::string("/") + page + ".vyh");
    EXPECT_EQ(StatusLine(zero), "HTTP/1.1 500 Internal Server Error") << page;
    // Both pages report the location inside zero.vyh, while the trailing text names the page that
    // was requested.
    EXPECT_EQ(BodyOf(zero), std::string("/zero.vyh[1,3]Unknown char:0x00<br/>compile module failed:/") + page + ".vyh");
    EXPECT_FALSE(root_.Exists(std::string("www/") + page + ".vyhc")) << page;
  }

  // A compile error names the page or the include it lies in, at its line and column there.
  root_.Write("www/inc/eight.inc", "<header>\n2\n3\n4\n5\n6\n7\n</header>");
  root_.Write("www/after.vyh", "<html>\n<body>\n#import</inc/eight.inc>#\n@{\n  echo(nosuch);\n}");
  root_.Write("www/inc/nav.inc", "<nav>\n@{ var here = 1; }\n@{ echo(nosuch); }\n</nav>");
  root_.Write("www/nav.vyh", "#import<inc/nav.inc>#\n<p>\n</p>");
  EXPECT_EQ(BodyOf(Get("/after.vyh")), "/after.vyh[5,9]undefined var:nosuch<br/>compile module failed:/after.vyh");
  EXPECT_EQ(BodyOf(Get("/nav.vyh")), "/inc/nav.inc[3,10]undefined var:nosuch<br/>compile module failed:/nav.vyh");

  root_.Write("www/throws.vyh", "before @{ session.Broken(); }");
  const std::string thrown = Get("/throws.vyh");
  // A runtime exception still answers 200 with charset UTF-8. The exception text replaces whatever
  // the page had output before it.
  EXPECT_EQ(StatusLine(thrown), "HTTP/1.1 200 OK") << "a script error is an ordinary page";
  EXPECT_EQ(HeaderOf(thrown, "Content-Type"), "text/html; charset=UTF-8");
  const std::string text = BodyOf(thrown);
  EXPECT_EQ(text.substr(0, 3), kMark);
  EXPECT_NE(text.find("desc:[Session.Broken() not implement!]"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCallStack:\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("before"), std::string::npos) << "the error text replaces the output";

  // Error texts quote the request; they reach the browser as text, not markup.
  root_.Write("www/reflect.vyh", "@{ function make(var name) return new(name); end make(vo.q); }");
  // The query decodes to <script>alert('x&y')</script>; in the error text, <, >, ' and & come back
  // as entities.
  const std::string reflected = BodyOf(Get("/reflect.vyh?q=%3Cscript%3Ealert('x%26y')%3C/script%3E"));
  EXPECT_EQ(reflected.find("<script>"), std::string::npos) << reflected;
  EXPECT_NE(reflected.find("class &lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt; not exists"), std::string::npos)
      << reflected;
  // The call stack keeps each line break as <br/> followed by a newline.
  EXPECT_NE(reflected.find("StartModuleCall<br/>\nobject(null)::[noclass].make<br/>"), std::string::npos)
      << "the call stack keeps its line breaks: " << reflected;
}

TEST_F(PagesOverSockets, Includes) {
  root_.Write("www/inc/head.vyh", "<h1>#import<../inc/title.vyh>#</h1>");
  root_.Write("www/inc/title.vyh", "@{ echo(\"T\" + 1); }");
  root_.Write("www/shop/list.vyh", "#import</inc/head.vyh>#|#import</inc/title.vyh>#|body");
  // head.vyh pulls in title.vyh by a path relative to its own folder. The second import of
  // title.vyh adds nothing, so the two bars stand together.
  EXPECT_EQ(BodyOf(Get("/shop/list.vyh")), kMark + "<h1>T1</h1>||body");
}

TEST_F(PagesOverSockets, SessionsThroughPages) {
  // Session keys ignore case: "User" is written and "user" read. The file stores lower-case names,
  // with n ahead of user even though n was set later.
  root_.Write("www/create.vyh", "@{ session.Create(); session[\"User\"] = \"ann\"; session[\"n\"] = 5; echo(session.ID); }");
  root_.Write("www/read.vyh", "@{ echo(session.ID, \"|\", session[\"user\"], \"|\", session[\"N\"]); }");
  root_.Write("www/remove.vyh", "@{ session.Remove(); echo(session[\"user\"]); }");
  root_.Write("www/id.vyh", "[@{ echo(session.ID); }]");

  // substr(3) drops the mark bytes; what remains is the 36-character id.
  const std::string id = BodyOf(Get("/create.vyh")).substr(3);
  ASSERT_EQ(id.size(), 36u) << id;
  const std::string file = "sessions/" + id;
  ASSERT_TRUE(root_.Exists(file));
  EXPECT_EQ(ReadWholeFile(root_ / file), "session\n{\nn:5\nuser:ann\n}\n");

  EXPECT_EQ(BodyOf(WithSession("/read.vyh", id)), kMark + id + "|ann|5");
  // With no cookie, session is null, and reading it raises the "null session" exception.
  EXPECT_NE(BodyOf(Get("/read.vyh")).find("desc:[null session]"), std::string::npos) << "no cookie, no session";

  // The session file is dated ten minutes back. A visit must bring its time within 5 s of now and
  // leave its content unchanged.
  root_.SetTime(file, -600);
  EXPECT_EQ(BodyOf(WithSession("/id.vyh", id)), kMark + "[" + id + "]");
  EXPECT_GE(root_.ModifiedTime(file), std::time(nullptr) - 5) << "a visit touches the file";
  EXPECT_EQ(ReadWholeFile(root_ / file), "session\n{\nn:5\nuser:ann\n}\n");

  root_.Write("sessions/a/b", "b\n{\nuser:mallory\n}\n");
  const int64_t configTime = root_.SetTime("VYAS.cfg", -600);
  const std::string config = ReadWholeFile(root_ / "VYAS.cfg");
  // Ids that contain a slash or "..", plain or percent-encoded, all resolve to no session: the
  // page shows an empty id, and neither VYAS.cfg nor sessions/a/b is touched.
  for (const std::string& forged : {std::string("../VYAS.cfg"), std::string("a/b"), std::string("%2e%2e%2f"),
                                    std::string("..%2FVYAS.cfg")}) {
    EXPECT_EQ(BodyOf(WithSession("/id.vyh", forged)), kMark + "[]") << forged;
  }
  EXPECT_EQ(ReadWholeFile(root_ / "VYAS.cfg"), config);
  EXPECT_EQ(root_.ModifiedTime("VYAS.cfg"), configTime) << "no file was touched";

  EXPECT_EQ(BodyOf(WithSession("/remove.vyh", id)), kMark + "ann");
  EXPECT_FALSE(root_.Exists(file));
  EXPECT_EQ(BodyOf(WithSession("/id.vyh", id)), kMark + "[]");
  // The single entry is the folder a; the removed session's file is gone.
  EXPECT_EQ(root_.FileCount("sessions"), 1u) << "only the folder a; nothing else was written";
}

TEST(PageTimeLimit, ALoopingPageEndsAtTheLimitWhileOthersAreServed) {
  PageRoot root;
  // pagetimeout:1 sets the limit for every page; logpath sends the daily log to "logs" so the test
  // can read it.
  root.WriteConfig("config {\n server { port:" + std::to_string(root.port()) + " pagetimeout:1 logpath:" +
                   (root / "logs") + " }\n vd { path:" + (root / "www") + " files { 1:vyh } }\n}\n");
  root.Write("www/loop.vyh", "@{ var n = 0; while (true) n = n + 1; end }");
  root.Write("www/quick.vyh", "@{ echo(\"quick\"); }");
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  std::string looped;
  // The looping page runs on its own thread while the quick page is fetched three times, showing
  // that other workers keep serving.
  std::thread looping([&] { looped = Fetch(root.port(), "GET /loop.vyh HTTP/1.1\r\nHost: t\r\n\r\n"); });
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(BodyOf(Fetch(root.port(), "GET /quick.vyh HTTP/1.1\r\nHost: t\r\n\r\n")), kMark + "quick");
  }
  looping.join();
  EXPECT_EQ(StatusLine(looped), "HTTP/1.1 200 OK");
  // rfind with position 0 returns 0 only when the body starts with the mark and the exception
  // text.
  EXPECT_EQ(BodyOf(looped).rfind(kMark + "Exception! code:[1] desc:[page time limit exceeded]", 0), 0u) << looped;
  // Its worker is free again.
  EXPECT_EQ(BodyOf(Fetch(root.port(), "GET /quick.vyh HTTP/1.1\r\nHost: t\r\n\r\n")), kMark + "quick");
  Server()->Stop();
  std::string log;
  // The log is read only after Stop, from every file in the logs folder.
  for (const auto& entry : std::filesystem::directory_iterator(root / "logs")) log += ReadWholeFile(entry.path());
  EXPECT_NE(log.find("<error> page time limit exceeded: /loop.vyh"), std::string::npos) << log;
}

// A native call that walks its arguments over a container stops at the limit as a loop
// does: 100,000 arguments, each looked for in 100,000 elements, take far longer. The call
// is the page's last, so nothing after it would end the page.
TEST(PageTimeLimit, ALongNativeCallEndsAtTheLimit) {
  PageRoot root;
  root.WriteConfig("config {\n server { port:" + std::to_string(root.port()) + " pagetimeout:1 logpath:" +
                   (root / "logs") + " }\n vd { path:" + (root / "www") + " files { 1:vyh } }\n}\n");
  // The for body adds i to a and -1 to b on each turn, so b ends with 100,000 copies of -1. None
  // is found, so every search walks all 100,000 elements of a.
  root.Write("www/remove.vyh",
             "@{ var a = array.Create(); var b = array.Create(); var i;\n"
             "for (i = 0; i < 100000; i++) a.Add(i); b.Add(0 - 1); end\n"
             "__call(a, \"Remove\", b); }");
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  const std::string ended = Fetch(root.port(), "GET /remove.vyh HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(StatusLine(ended), "HTTP/1.1 200 OK");
  EXPECT_EQ(BodyOf(ended).rfind(kMark + "Exception! code:[1] desc:[page time limit exceeded]", 0), 0u) << ended;
  Server()->Stop();
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(root / "logs")) log += ReadWholeFile(entry.path());
  EXPECT_NE(log.find("<error> page time limit exceeded: /remove.vyh"), std::string::npos) << log;
}

TEST(PageMemoryBound, RunawayPagesEndWithOutOfMemoryAndTheNextIsServed) {
  PageRoot root;
  root.WriteConfig("config {\n server { port:" + std::to_string(root.port()) + " pagememory:16 logpath:" +
                   (root / "logs") + " }\n vd { path:" + (root / "www") + " files { 1:vyh } }\n}\n");
  // Each page grows without end: one through output in 96-byte echoes, the other through an array.
  root.Write("www/echo.vyh", "@{ while (1) echo(\"" + std::string(96, 'e') + "\"); end }");
  root.Write("www/array.vyh", "@{ var a = array.Create(); var i = 0; while (1) a.Add(i); i = i + 1; end }");
  root.Write("www/quick.vyh", "@{ echo(\"quick\"); }");
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  for (const char* page : {"/echo.vyh", "/array.vyh"}) {
    SCOPED_TRACE(page);
    const std::string ended = Fetch(root.port(), std::string("GET ") + page + " HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(StatusLine(ended), "HTTP/1.1 200 OK");
    EXPECT_EQ(BodyOf(ended).rfind(kMark + "Exception! code:[1] desc:[out of memory]", 0), 0u) << ended.substr(0, 300);
    // After each runaway page ends, a quick page on the same server is still answered.
    EXPECT_EQ(BodyOf(Fetch(root.port(), "GET /quick.vyh HTTP/1.1\r\nHost: t\r\n\r\n")), kMark + "quick");
  }
  Server()->Stop();
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(root / "logs")) log += ReadWholeFile(entry.path());
  EXPECT_NE(log.find("<error> page memory limit exceeded: /echo.vyh"), std::string::npos) << log;
  EXPECT_NE(log.find("<error> page memory limit exceeded: /array.vyh"), std::string::npos) << log;
}

// A page that ends in an error it did not catch (a database that refuses connections among
// them) leaves its path and the error's first line in the daily log; a page that catches its
// error, or halts, leaves none.
TEST(PageErrors, AnUncaughtErrorLeavesItsFirstLineInTheDailyLog) {
  PageRoot root;
  // Nothing listens on the database's port.
  root.WriteConfig("config {\n server { port:" + std::to_string(root.port()) + " logpath:" + (root / "logs") +
                   " }\n vd { path:" + (root / "www") + " files { 1:vyh } serveraddr:\"127.0.0.1:" +
                   std::to_string(http_test::FreePort()) + "\" database:shop dbuser:web dbpass:x }\n}\n");
  struct Case {
    const char* page;
    const char* source;
    const char* logged;  // null: no line
  };
  const Case cases[] = {
      // The class's name goes into the error's text as written.
      {"/unknown.vyh", "@{ var name = \"Missing\\r\\n<error> forged\"; var c = new(name); }", "desc:[class Missing"},
      {"/database.vyh", "@{ echo(dao.notes.Query(\"\").Count); }", "cannot connect to database"},
      {"/caught.vyh", "@{ try throw \"missed\"; catch (var e) end echo(\"fine\"); }", nullptr},
      {"/halted.vyh", "@{ halt(); echo(null.x); }", nullptr},
  };
  for (const Case& c : cases) root.Write(std::string("www") + c.page, c.source);
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(StatusLine(Fetch(root.port(), std::string("GET ") + c.page + " HTTP/1.1\r\nHost: t\r\n\r\n")),
              "HTTP/1.1 200 OK")
        << c.page;
  }
  Server()->Stop();
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(root / "logs")) log += ReadWholeFile(entry.path());
  for (const Case& c : cases) {
    // Logged lines take the form "<error> page error: <path>: <first line of the error>".
    const size_t at = log.find(std::string("<error> page error: ") + c.page + ": ");
    if (c.logged == nullptr) {
      EXPECT_EQ(at, std::string::npos) << c.page << "\n" << log;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << c.page << "\n" << log;
    // The line ends at the next CRLF, which ends each log entry.
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("<error> forged"), std::string::npos) << "the error's later lines stay out of the log";
}

}  // namespace

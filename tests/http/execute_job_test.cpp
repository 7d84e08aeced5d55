// A request run through the worker's steps: handler choice, refusals, redirects, visits
// and the guard around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/script_exception.h"
#include "http/http_job.h"
#include "platform/trace.h"
#include "request_fixture.h"

namespace {

using http_test::Events;
using http_test::MakeRequest;
using http_test::RecordingHooks;

// Holds the name of the last handler that answered. It is a function-local static so that plain
// function-pointer handlers can reach it, and PageHooks clears it before each case.
std::string& HandledBy() {
  static std::string name;
  return name;
}

// Every answering handler sets Content-Length 2 and appends "ok", so the whole response can be
// compared byte for byte; returning 0 marks the request handled.
int32_t Answer(vyhttp_request* request, const char* name) {
  HandledBy() = name;
  request->GetResponseHeaders()->Set("Content-Length", "2");
  request->GetBody()->Append("ok", 2);
  return 0;
}
int32_t AnyHandler(vyhttp_request* r) { return Answer(r, "*"); }
int32_t PageHandler(vyhttp_request* r) { return Answer(r, "vyh"); }
int32_t AspxHandler(vyhttp_request* r) { return Answer(r, "aspx"); }
int32_t DeclineHandler(vyhttp_request*) { return 1; }
// Drives the guard's error-object branch; the expected trace carries code 1 and this description.
int32_t ThrowingHandler(vyhttp_request*) { ThrowError("page broke"); }
int32_t ThrowingIntHandler(vyhttp_request*) { throw 101; }

// Copies the path unchanged, at most kVyhttpFilePathSize - 1 characters; returning 0 lets the job
// go on to choose a handler.
int32_t ConvertAsIs(vyhttp_request*, const char* path, char* filePath) {
  std::string(path).copy(filePath, kVyhttpFilePathSize - 1);
  return 0;
}

// A converter that answers by itself: it sets 301 with a Location header and returns 0, and the
// job sends this response without calling a handler or reporting a visit.
int32_t Redirect(vyhttp_request* request, const char*, char*) {
  request->SetStatus(301);
  request->GetResponseHeaders()->Set("Location", "/app/");
  request->GetResponseHeaders()->Set("Content-Length", "0");
  return 0;
}

// Returning nonzero refuses the request; the job still sends the 403 set here and records the
// "convert to file path failed." event.
int32_t Forbid(vyhttp_request* request, const char*, char*) {
  request->SetStatus(403);
  request->GetResponseHeaders()->Set("Content-Length", "0");
  return 1;
}

TEST(FileExtension, ScanStopsAtEitherSeparator) {
  struct {
    const char* path;
    const char* extension;
  } cases[] = {{"/www/a.vyh", "vyh"},  {"/www/a.b.PNG", "PNG"}, {"/www/a.", ""},
               {"/www/a", "*"},        {"", "*"},               {"x.d/README", "*"},
               {"x.d\\README", "*"},   {".hidden", "hidden"}};
  for (const auto& c : cases) EXPECT_STREQ(FileExtension(c.path), c.extension) << c.path;
}

TEST(HandlerTable, LookupIgnoresCaseAndFallsBackToStar) {
  CHandlerTable table;
  table.Add("*", AnyHandler);
  table.Add("ASPX", AspxHandler);
  table.Add("vyh", PageHandler);
  table.Add("vyh", AnyHandler);  // a second entry: the first one is found
  EXPECT_EQ(table.Find("vyh"), PageHandler);
  EXPECT_EQ(table.Find("VYH"), PageHandler);
  EXPECT_EQ(table.Find("aspx"), AspxHandler);
  EXPECT_EQ(table.Find("png"), AnyHandler);
  EXPECT_EQ(table.Find("*"), AnyHandler);
  // Free entries are skipped: a path ending in "." is served by "*".
  EXPECT_EQ(table.Find(""), AnyHandler);
  // A null extension finds nothing, not even the "*" entry.
  EXPECT_EQ(table.Find(nullptr), nullptr);
}

TEST(HandlerTable, LimitsOfTheTable) {
  CHandlerTable table;
  // These three Adds are refused, and as the later fill shows, they take no slot.
  table.Add(nullptr, AnyHandler);
  table.Add("", AnyHandler);
  table.Add(std::string(128, 'x').c_str(), AnyHandler);  // too long for the field
  EXPECT_EQ(table.Find(std::string(128, 'x').c_str()), nullptr);
  // The over-long key was not stored truncated either, since its 127-character prefix is not
  // found.
  EXPECT_EQ(table.Find(std::string(127, 'x').c_str()), nullptr);
  table.Add(std::string(127, 'y').c_str(), PageHandler);
  EXPECT_EQ(table.Find(std::string(127, 'Y').c_str()), PageHandler);
  // Together with the 127-character entry this fills all kEntries slots. Later Adds, even "*", are
  // dropped, so unknown extensions find no fallback.
  for (int i = 1; i < CHandlerTable::kEntries; ++i) table.Add(("e" + std::to_string(i)).c_str(), AspxHandler);
  table.Add("eleventh", AnyHandler);
  table.Add("*", AnyHandler);
  EXPECT_EQ(table.Find("e9"), AspxHandler);
  EXPECT_EQ(table.Find("eleventh"), nullptr);
  EXPECT_EQ(table.Find("other"), nullptr);
}

// Builds hooks with a pass-through converter and handlers for "*", "aspx" and "vyh", and clears
// HandledBy so each case starts with no handler recorded.
HttpHooks PageHooks() {
  HttpHooks hooks = RecordingHooks();
  hooks.converter = ConvertAsIs;
  hooks.handlers.Add("*", AnyHandler);
  hooks.handlers.Add("aspx", AspxHandler);
  hooks.handlers.Add("vyh", PageHandler);
  HandledBy().clear();
  return hooks;
}

TEST(ExecuteJob, HandlerAnswersThenVisitIsReported) {
  struct {
    const char* path;
    const char* handler;
  } cases[] = {{"/a/page.vyh", "vyh"}, {"/a/logo.png", "*"}, {"/a/readme", "*"}, {"/a/dot.", "*"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpHooks hooks = PageHooks();
    auto request = MakeRequest(std::string("GET ") + c.path + " HTTP/1.1\r\n\r\n");
    ExecuteJob(*request, hooks);
    EXPECT_FALSE(request->IsDropped());
    EXPECT_EQ(HandledBy(), c.handler);
    EXPECT_EQ(http_test::BytesOf(&request->Response()), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_EQ(Events().size(), 1u);
    // Kind 2 is the "visit" event, and a handled request reports exactly one.
    EXPECT_EQ(Events()[0].kind, 2);
    EXPECT_EQ(Events()[0].text, "visit");
  }
}

TEST(ExecuteJob, RedirectAndRefusalAreAnsweredWithoutHandlerOrVisit) {
  HttpHooks hooks = PageHooks();
  hooks.converter = Redirect;
  auto redirected = MakeRequest("GET /app HTTP/1.1\r\n\r\n");
  ExecuteJob(*redirected, hooks);
  EXPECT_EQ(http_test::BytesOf(&redirected->Response()),
            "HTTP/1.1 301 Moved Permanently\r\nContent-Length: 0\r\nLocation: /app/\r\n\r\n");
  EXPECT_TRUE(HandledBy().empty());
  EXPECT_TRUE(Events().empty());

  // A redirect needs no handler at all.
  HttpHooks bare = RecordingHooks();
  bare.converter = Redirect;
  auto unhandled = MakeRequest("GET /app HTTP/1.1\r\n\r\n");
  ExecuteJob(*unhandled, bare);
  // Even with no handlers at all, the redirect response is sent and the request is not dropped.
  EXPECT_FALSE(unhandled->IsDropped());

  hooks = PageHooks();
  hooks.converter = Forbid;
  auto forbidden = MakeRequest("GET /app/../x HTTP/1.1\r\n\r\n");
  ExecuteJob(*forbidden, hooks);
  EXPECT_FALSE(forbidden->IsDropped());
  EXPECT_EQ(http_test::BytesOf(&forbidden->Response()), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].text, "convert to file path failed.");
}

// One failing case: the request bytes, the "*" handler to register (null for none) and the single
// trace line expected.
struct DropCase {
  const char* name;
  std::string raw;
  FileHandler handler;  // for "*", or none
  const char* trace;
};

TEST(ExecuteJob, AMalformedRequestIsAnsweredAndEndsItsConnection) {
  const struct {
    const char* raw;
    bool converter;
    const char* answer;
  } cases[] = {
      {"GET /p HTTP/1.1\r\nbroken\r\n\r\n", true, "HTTP/1.1 400 Bad Request\r\n"},
      {"GET\r\n\r\n", true, "HTTP/1.1 400 Bad Request\r\n"},
      {"GET /p HTTP/1.1\r\n\r\n", false, "HTTP/1.1 500 Internal Server Error\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    HttpHooks hooks = RecordingHooks();
    if (!c.converter) hooks.converter = nullptr;
    hooks.handlers.Add("*", AnyHandler);
    auto request = MakeRequest(c.raw);
    // Through RunJob, a broken header line or a request line without a path gets 400, and a
    // missing converter gets 500; each response closes the connection, and no visit is reported.
    RunJob(*request, hooks);
    EXPECT_FALSE(request->IsDropped());
    EXPECT_TRUE(request->ClosesAfter());
    std::string response(request->Response().GetData(), static_cast<size_t>(request->Response().GetLength()));
    EXPECT_EQ(response, std::string(c.answer) + "Connection: close\r\nContent-Length: 0\r\n\r\n");
    for (const auto& event : Events()) EXPECT_NE(event.kind, 2);
  }
}

TEST(ExecuteJob, FailuresDropTheRequestWithTheirTrace) {
  std::vector<DropCase> cases = {
      {"no handler", "GET /p.png HTTP/1.1\r\n\r\n", nullptr, "no accord filehandler.....................!!"},
      {"handler declines", "GET /p HTTP/1.1\r\n\r\n", DeclineHandler, "FileHandler return false!!!!"},
      {"handler throws an error object", "GET /p HTTP/1.1\r\n\r\n", ThrowingHandler,
       "====>Error on Execute HttpJob,desc:Exception! code:[1] desc:[page broke]"},
      {"handler throws anything else", "GET /p HTTP/1.1\r\n\r\n", ThrowingIntHandler,
       "====>Unknown Error on Execute HttpJob!!!"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    // The sink captures trace lines during RunJob only, and clearing it right after the job keeps
    // it from outliving the lines vector it writes into.
    platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
    HttpHooks hooks = RecordingHooks();
    hooks.converter = ConvertAsIs;
    if (c.handler != nullptr) hooks.handlers.Add("*", c.handler);
    auto request = MakeRequest(c.raw);
    RunJob(*request, hooks);
    platform::SetTraceSink(nullptr);
    // Each failure here drops the request and leaves the response empty, unlike the malformed
    // requests above, which are answered.
    EXPECT_TRUE(request->IsDropped());
    EXPECT_EQ(request->Response().GetLength(), 0);
    if (*c.trace != 0) {
      EXPECT_EQ(lines, std::vector<std::string>{c.trace});
    }
    for (const auto& event : Events()) EXPECT_NE(event.kind, 2);
  }
}

}  // namespace

// A quick handler answers on the network thread, beside the worker handlers: every
// connection still gets its answers in request order, a quick answer never overtakes a
// request of its connection still running, and a quick handler that throws closes the
// connection as a worker's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/http_job.h"
#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;

std::mutex g_quickMutex;
std::set<std::string> g_quickAnswered;
std::vector<std::string> g_quickOrder;

bool QuickAnswered(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_quickMutex);
  return g_quickAnswered.count(path) != 0;
}

// Answers "/q..." paths as the worker's handler would; declines the rest.
int32_t QuickTestPath(vyhttp_request* request) {
  const std::string path = request->GetPath();
  if (path.rfind("/q", 0) != 0) return 1;
  if (path == "/qthrow") ThrowError("quick handler broke");
  if (path == "/qgate") http_test::WaitAtGate();
  {
    std::lock_guard<std::mutex> lock(g_quickMutex);
    g_quickAnswered.insert(path);
    g_quickOrder.push_back(path);
  }
  return http_test::Answer(request, path);
}

std::string Post(const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class QuickServerTest : public http_test::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    {
      std::lock_guard<std::mutex> lock(g_quickMutex);
      g_quickAnswered.clear();
      g_quickOrder.clear();
    }
    server_.SetQuickFileHandler("*", QuickTestPath);
  }
  void Start(int32_t networkThreads) {
    HttpLimits limits = http_test::LoopbackLimits();
    limits.networkThreadCount = networkThreads;
    StartServer(limits);
  }
};

TEST_F(QuickServerTest, PipelinedMixOfQuickAndWorkerAnswersArrivesInOrder) {
  Start(4);
  constexpr int kConnections = 16;
  constexpr int kBurst = 50;
  std::vector<int> inOrder(kConnections, 0);
  std::vector<std::thread> clients;
  for (int c = 0; c < kConnections; ++c) {
    clients.emplace_back([&, c] {
      LoopbackClient client(port_);
      std::string burst;
      std::vector<std::string> expected;
      for (int r = 0; r < kBurst; ++r) {
        const std::string name = "/q" + std::to_string(c) + "r" + std::to_string(r);
        switch (r % 5) {
          case 0:
          case 4:
            burst += Get(name);
            expected.push_back(name);
            break;
          case 1:  // the worker, taking longer, so that quick ones behind it must wait
            burst += Get("/slow?ms=3");
            expected.push_back("/slow");
            break;
          case 2:  // declined by the quick handler
            burst += Get("/c" + name);
            expected.push_back("/c" + name);
            break;
          case 3:  // a body always goes to a worker
            burst += Post(name, "a=1");
            expected.push_back(name);
            break;
        }
      }
      if (!client.Send(burst)) return;
      for (const std::string& body : expected) {
        if (BodyOf(client.ReadResponse()) != body) return;
        ++inOrder[c];
      }
    });
  }
  for (std::thread& client : clients) client.join();
  for (int c = 0; c < kConnections; ++c) EXPECT_EQ(inOrder[c], kBurst) << "connection " << c;
  EXPECT_TRUE(QuickAnswered("/q0r0"));
  EXPECT_FALSE(QuickAnswered("/q0r3")) << "a request with a body was tried on the network thread";
}

TEST_F(QuickServerTest, AQuickAnswerWaitsForTheRequestBeforeIt) {
  Start(1);
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/gate") + Get("/q1")));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  // Another connection of the same network thread is answered meanwhile.
  EXPECT_EQ(BodyOf(http_test::Fetch(port_, Get("/q2"))), "/q2");
  EXPECT_FALSE(QuickAnswered("/q1")) << "ran before the request ahead of it";
  http_test::OpenGate();
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/gate");
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/q1");
}

TEST_F(QuickServerTest, ALongBurstLetsTheOtherConnectionsOfItsThreadIn) {
  Start(1);
  LoopbackClient other(port_);
  ASSERT_TRUE(other.Send(Get("/qfirst")));
  ASSERT_EQ(BodyOf(other.ReadResponse()), "/qfirst");
  LoopbackClient busy(port_);
  constexpr int kBurst = 900;
  std::string burst = Get("/qgate");
  for (int r = 0; r < kBurst; ++r) burst += Get("/qb" + std::to_string(r));
  ASSERT_TRUE(busy.Send(burst));
  // The thread is held in the burst's first answer while the other connection asks.
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  ASSERT_TRUE(other.Send(Get("/qother")));
  http_test::OpenGate();
  EXPECT_EQ(BodyOf(other.ReadResponse()), "/qother");
  ASSERT_EQ(BodyOf(busy.ReadResponse()), "/qgate");
  for (int r = 0; r < kBurst; ++r) ASSERT_EQ(BodyOf(busy.ReadResponse()), "/qb" + std::to_string(r));
  std::lock_guard<std::mutex> lock(g_quickMutex);
  const auto answered = [](const std::string& path) {
    return std::find(g_quickOrder.begin(), g_quickOrder.end(), path) - g_quickOrder.begin();
  };
  EXPECT_LT(answered("/qother"), answered("/qb" + std::to_string(kBurst - 1)))
      << "the whole burst was answered before the other connection's request";
}

TEST_F(QuickServerTest, AQuickHandlerThatThrowsClosesItsConnectionOnly) {
  Start(1);
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/q1") + Get("/qthrow") + Get("/q2")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/q1");
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_FALSE(QuickAnswered("/q2"));
  EXPECT_EQ(BodyOf(http_test::Fetch(port_, Get("/q3"))), "/q3");
}

// Which requests the network thread looks at, from the request line alone: a page's
// request goes to a worker unparsed.
TEST(QuickHandlerChoice, TheRequestLinesExtensionDecides) {
  HttpHooks hooks;
  hooks.handlers.Add("vyh", http_test::ServeTestPath);
  hooks.handlers.Add("*", http_test::ServeTestPath);
  hooks.handlers.SetQuick("*", QuickTestPath);
  const struct {
    const char* line;
    bool tried;
  } cases[] = {
      {"GET /a/style.css HTTP/1.1", true},
      {"GET /a/page.VYH?x=1.css HTTP/1.1", false},  // the query names no file
      {"GET /a.b/page.vyh HTTP/1.1", false},
      {"GET /a.vyh/ HTTP/1.1", true},              // a folder: its default file may be static
      {"GET /shop HTTP/1.1", true},
      {"GARBAGE", true},                           // refused by the parse, without a handler
  };
  for (const auto& c : cases) {
    CSocketRequest request;
    const std::string raw = std::string(c.line) + "\r\nHost: t\r\n\r\n";
    request.RequestData().Append(raw.data(), static_cast<int32_t>(raw.size()));
    EXPECT_EQ(MayAnswerQuickly(request, hooks), c.tried) << c.line;
  }
}

}  // namespace

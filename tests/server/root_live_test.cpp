// Starting and stopping the server through its root, as hosts do.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/server/live_server.h"

namespace {

using server_test::Fetch;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;

// Entries a stop appends to the trace, in order; the test compares them with the tail of the
// trace, since the entries before them come from the start.
const std::vector<std::string> kStopEntries = {"正在退出RevUzar", "正在停止HttpServer...", "HttpServer已停止",
                                               "清理FileHandlerVy", "已清理FileHandlerVy", "正在退出Logger",
                                               "已退出Logger", "RevUzar已经停止"};

// Status 1 means stopped and 0 running. ClearCache fails here because no settings are loaded yet;
// after a start it succeeds, and it still succeeds after a stop.
TEST(ServerRoot, BeforeTheFirstStart) {
  vyws* server = Server();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetStatus(), 1);
  EXPECT_FALSE(server->ClearCache());
  LiveRoot root;
  server->Init(root.path().c_str(), 1);  // no trailing "/": one is added
  server->Stop();
  EXPECT_EQ(server->GetStatus(), 1);
  // The Init above only records the root: a stop with no start leaves the trace empty.
  EXPECT_TRUE(root.TraceEntries().empty()) << "a stop before any start does nothing";
}

TEST(ServerRoot, StartServeAndStop) {
  vyws* server = Server();
  LiveRoot root;
  server->Init((root.path() + "/").c_str(), 1);
  ASSERT_EQ(server->Start(), 1);
  EXPECT_EQ(server->GetStatus(), 0);
  // The share of this process's descriptors the server keeps its static files in.
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  // The expected entry is derived from the soft limit. At 1024 descriptors it reads min(1024 / 4,
  // 1024) = 256; at 65536 it reads min(16384, 1024) = 1024.
  const std::string kept = "descriptor limit " + std::to_string(files.rlim_cur) + ", static files kept open at most " +
                           std::to_string(std::min<rlim_t>(files.rlim_cur / 4, 1024)) + ", each for 60 s unused";
  EXPECT_EQ(root.TraceEntries(), (std::vector<std::string>{"Loading config...", "Loading Mime...", "Enable log...", kept,
                                                           "Init Vyrkel...", "Start http server...", "服务启动成功"}));
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/"))), "HTTP/1.1 200 OK");
  EXPECT_TRUE(server->ClearCache());
  EXPECT_EQ(server->GetStatus(), 0) << "the server keeps running";

  server->Stop();
  EXPECT_EQ(server->GetStatus(), 1);
  std::vector<std::string> entries = root.TraceEntries();
  ASSERT_GE(entries.size(), kStopEntries.size());
  // Compares only the last kStopEntries.size() entries, so the start entries ahead of them do not
  // matter.
  EXPECT_EQ(std::vector<std::string>(entries.end() - kStopEntries.size(), entries.end()), kStopEntries);
  // With no listener the connection is refused, and Fetch returns an empty string.
  EXPECT_EQ(Fetch(root.port(), http_test::Get("/")), "") << "nothing listens any more";
  EXPECT_TRUE(server->ClearCache()) << "the settings stay after a stop";
}

TEST(ServerRoot, AStartWithoutMimeTypesFails) {
  vyws* server = Server();
  LiveRoot root;
  std::filesystem::remove(root / "mime_types.txt");
  server->Init(root.path().c_str(), 1);
  EXPECT_EQ(server->Start(), 0);
  EXPECT_EQ(server->GetStatus(), 1);
  EXPECT_EQ(root.TraceEntries().back(), "Load mimes failed...");
}

TEST(ServerRoot, AStartOnABusyPortFails) {
  vyws* server = Server();
  LiveRoot root;
  // Holds the root's configured port, so the server's listen fails.
  server_test::BusyPort busy(root.port());
  ASSERT_TRUE(busy.listening());

  server->Init(root.path().c_str(), 1);
  EXPECT_EQ(server->Start(), 0);
  EXPECT_EQ(server->GetStatus(), 1);
  // The trace ends at the step that failed: no success entry follows a start that did not bind.
  EXPECT_EQ(root.TraceEntries().back(), "Start http server...") << "no trace after the failed start";
  busy.Release();
  // After the port is released, a stop followed by a start on the same settings succeeds.
  server->Stop();
  ASSERT_EQ(server->Start(), 1) << "the port is free again";
  server->Stop();
}

TEST(ServerRoot, TwentyStartsAndStops) {
  vyws* server = Server();
  LiveRoot root;
  server->Init(root.path().c_str(), 1);
  // Init runs once for all twenty cycles, so each start reuses the loaded settings.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(server->Start(), 1) << "cycle " << i;
    // Each start registers its handlers again; VyHttp keeps finding them.
    ASSERT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/index.html"))), "HTTP/1.1 200 OK") << "cycle " << i;
    server->Stop();
    ASSERT_EQ(server->GetStatus(), 1);
  }
}

TEST(ServerRoot, UnloadsAfterAStopAndLoadsAgain) {
  // Unloading stops the session sweep before the settings go and unloads the siblings;
  // the sanitizer build catches a read of anything freed.
  for (int round = 0; round < 2; ++round) {
    XModule library;
    // Each round loads the library afresh and gets its root through the "get_vyws" entry;
    // FreeModule runs only after Stop.
    vyws* server = library.LoadRoot<vyws>(VYWS_LIBRARY_PATH, "get_vyws", nullptr);
    ASSERT_NE(server, nullptr);
    LiveRoot root;
    server->Init(root.path().c_str(), 1);
    ASSERT_EQ(server->Start(), 1) << "round " << round;
    EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/"))), "HTTP/1.1 200 OK");
    server->Stop();
    FreeModule(library);
  }
}

}  // namespace

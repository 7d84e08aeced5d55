// vyas as a user runs it: bad input ends with a message and status 1; a good root folder
// is served until a signal stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/server/live_server.h"

namespace {

using server_test::Fetch;
using server_test::LiveRoot;
using server_test::StatusLine;

// vyas with its output in files of a folder of its own.
class VyasProcess {
 public:
  explicit VyasProcess(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (output_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (output_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(VYAS_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VYAS_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~VyasProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string out() const { return ReadWholeFile(output_ / "out"); }
  std::string err() const { return ReadWholeFile(output_ / "err"); }

  // True once stdout holds the text, within 10 s.
  bool WaitForOutput(const std::string& text) const {
    for (int i = 0; i < 1000; ++i) {
      if (out().find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit status, or -1 when it did not end within 10 s.
  int Wait() {
    for (int i = 0; i < 1000 && status_ < 0; ++i) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      usleep(10000);
    }
    return status_;
  }

 private:
  TempFolder output_;
  pid_t pid_ = -1;
  int status_ = -1;
};

TEST(Vyas, ServesARootFolderUntilAskedToStop) {
  LiveRoot root;
  root.Write("www/style.css", "p {}");
  VyasProcess vyas({root.path()});
  const std::string url = "http://127.0.0.1:" + std::to_string(root.port()) + "/";
  ASSERT_TRUE(vyas.WaitForOutput(url)) << vyas.err();
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/style.css"))), "HTTP/1.1 200 OK");
  EXPECT_TRUE(std::filesystem::is_directory(root / "session"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "logs"));

  vyas.Signal(SIGHUP);
  EXPECT_TRUE(vyas.WaitForOutput("page caches emptied"));
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/style.css"))), "HTTP/1.1 200 OK") << "still serving";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  EXPECT_NE(vyas.out().find("stopped"), std::string::npos);
  EXPECT_EQ(root.TraceEntries().back(), "RevUzar已经停止");
}

TEST(Vyas, SigintStopsToo) {
  LiveRoot root;
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  vyas.Signal(SIGINT);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

TEST(Vyas, BadInputGetsAMessageAndStatusOne) {
  struct Case {
    const char* label;
    void (*prepare)(const LiveRoot& root);
    std::string message;
  };
  const Case cases[] = {
      {"no VYAS.cfg", [](const LiveRoot& root) { std::filesystem::remove(root / "VYAS.cfg"); },
       "VYAS.cfg: No such file or directory"},
      {"VYAS.cfg is a folder",
       [](const LiveRoot& root) {
         std::filesystem::remove(root / "VYAS.cfg");
         std::filesystem::create_directory(root / "VYAS.cfg");
       },
       "VYAS.cfg: it is a folder"},
      {"a configuration that stops",
       [](const LiveRoot& root) { root.WriteConfig("config {\n server {\n  port 80\n }\n}\n"); },
       "VYAS.cfg stops parsing at line 3"},
      {"a log folder that cannot be made",
       [](const LiveRoot& root) {
         root.Write("file", "");
         root.WriteConfig("config { server { port:" + std::to_string(root.port()) + " logpath:" + root / "file/logs" +
                          " } }");
       },
       "cannot create the log folder"},
      {"no mime_types.txt", [](const LiveRoot& root) { std::filesystem::remove(root / "mime_types.txt"); },
       "mime_types.txt: No such file or directory"},
  };
  for (const Case& c : cases) {
    LiveRoot root;
    c.prepare(root);
    VyasProcess vyas({root.path()});
    EXPECT_EQ(vyas.Wait(), 1) << c.label;
    EXPECT_NE(vyas.err().find(c.message), std::string::npos) << c.label << ": " << vyas.err();
    EXPECT_EQ(vyas.out(), "") << c.label;
  }
  VyasProcess missing({"/nonexistent/root"});
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_NE(missing.err().find("/nonexistent/root"), std::string::npos);
  VyasProcess extra({"a", "b"});
  EXPECT_EQ(extra.Wait(), 1);
  EXPECT_NE(extra.err().find("usage: vyas [ROOT]"), std::string::npos);
}

TEST(Vyas, ABusyPortIsNamed) {
  LiveRoot root;
  server_test::BusyPort busy(root.port());
  ASSERT_TRUE(busy.listening());
  VyasProcess vyas({root.path()});
  EXPECT_EQ(vyas.Wait(), 1);
  EXPECT_NE(vyas.err().find("cannot start the server on port " + std::to_string(root.port())), std::string::npos)
      << vyas.err();
}

}  // namespace

// Sessions on vyas as a user runs it: a session the server cannot keep is never answered as
// the page's success, and a large one is written and read back whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/server/vyas_process.h"
#include "tests/support/tmpfs_mount.h"

namespace {

using http_test::BodyOf;
using server_test::LiveRoot;
using server_test::StatusLine;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";
const char kId[] = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";

// Pages of the unnamed application, sessions in "session", the daily log in "logs".
class SessionRoot : public LiveRoot {
 public:
  SessionRoot() {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " sessionpath:" + Sessions() +
                " logpath:" + (*this / "logs") + " }\n vd { path:" + (*this / "www") + " files { 1:vyh } }\n}\n");
    std::filesystem::create_directories(Sessions());
  }
  std::string Sessions() const { return *this / "session"; }
  std::string SessionFile(const std::string& id) const { return Sessions() + "/" + id; }
  std::string Page(const VyasProcess& vyas, const std::string& name, const std::string& id = kId) const {
    return vyas.Fetch(port(), "GET /" + name + " HTTP/1.1\r\nHost: t\r\nCookie: __sid__=" + id + "\r\n\r\n");
  }
  std::string Log() const { return FilesText("logs"); }
  std::vector<std::string> SessionNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Sessions())) names.push_back(entry.path().filename());
    return names;
  }
};

// Fills the file system of the folder to its last byte; the filler goes with the object.
class Filler {
 public:
  explicit Filler(const std::string& folder) : path_(folder + "/filler") {
    std::ofstream out(path_, std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size())) out.flush();
  }
  ~Filler() { std::filesystem::remove(path_); }
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;

 private:
  std::string path_;
};

// Two ways a session folder stops taking sessions while the server runs: its disk fills up
// (a small file system of its own, when this machine lets the test mount one: a changed and a
// new session fail, one only read keeps its answer), or the folder goes and a file takes its
// name (a new session fails). The page then gets the error page and the daily log names the
// page and why; once the folder takes files again the next change is kept.
TEST(SessionsLive, ASessionThatCannotBeWrittenIsNoSuccess) {
  enum class Trouble { kFullDisk, kFileForFolder };
  for (const Trouble trouble : {Trouble::kFullDisk, Trouble::kFileForFolder}) {
    const bool fullDisk = trouble == Trouble::kFullDisk;
    SCOPED_TRACE(fullDisk ? "a full disk" : "a file for the folder");
    SessionRoot root;
    std::unique_ptr<TmpfsMount> disk;
    if (fullDisk) {
      disk = std::make_unique<TmpfsMount>(root.Sessions(), "size=64k");
      if (!disk->mounted()) {
        std::printf("[ SKIPPED  ] a full disk: no file system can be mounted here\n");
        continue;
      }
    }
    root.Write("www/change.vyh", "@{ session[\"k\"] = session[\"k\"] + \"x\"; echo(session[\"k\"]); }");
    root.Write("www/make.vyh", "@{ session.Create(); session[\"k\"] = \"new\"; echo(session.ID); }");
    root.Write("www/read.vyh", "@{ echo(session[\"k\"]); }");
    root.Write(std::string("session/") + kId, "session\n{\nk:a\n}\n");
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    ASSERT_EQ(BodyOf(root.Page(vyas, "change.vyh")), kMark + "ax");

    const std::string reason = fullDisk ? "No space left on device" : "Not a directory";
    const std::vector<std::string> refused =
        fullDisk ? std::vector<std::string>{"change.vyh", "make.vyh"} : std::vector<std::string>{"make.vyh"};
    const std::string aside = root / "session.aside";
    {
      std::unique_ptr<Filler> filler;
      if (fullDisk) {
        filler = std::make_unique<Filler>(root.Sessions());
      } else {
        std::filesystem::rename(root.Sessions(), aside);
        root.Write("session", "");
      }
      for (const std::string& page : refused) {
        const std::string answer = root.Page(vyas, page);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 500 Internal Server Error") << page;
        EXPECT_EQ(BodyOf(answer), "session not saved, " + reason) << page;
      }
      if (fullDisk) {
        const std::string read = root.Page(vyas, "read.vyh");
        EXPECT_EQ(StatusLine(read), "HTTP/1.1 200 OK") << "a session only read keeps its answer";
        EXPECT_EQ(BodyOf(read), kMark + "ax");
      } else {
        std::filesystem::remove(root.Sessions());
        std::filesystem::rename(aside, root.Sessions());
      }
    }
    EXPECT_EQ(ReadWholeFile(root.SessionFile(kId)), "session\n{\nk:ax\n}\n") << "the file keeps what was saved";
    EXPECT_EQ(root.SessionNames(), std::vector<std::string>{kId}) << "no new session and no temporary file";
    EXPECT_EQ(BodyOf(root.Page(vyas, "change.vyh")), kMark + "axx") << "the folder takes files again";

    vyas.Signal(SIGTERM);
    EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
    const std::string log = root.Log();
    for (const std::string& page : refused) {
      EXPECT_NE(log.find("] <error> session not saved, " + reason + ": /" + page), std::string::npos) << page << log;
    }
    EXPECT_EQ(log.find("/read.vyh"), std::string::npos) << log;
  }
}

// A folder that turns read-only while the server runs, as a disk does after an error: a page
// that only reads the session keeps its answer and the log says the file could not be
// touched; a change and a removal get the error page, and the file stays as it was.
TEST(SessionsLive, AReadOnlyFolderKeepsReadersAndRefusesChanges) {
  SessionRoot root;
  TmpfsMount disk(root.Sessions(), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  root.Write("www/read.vyh", "@{ echo(session[\"k\"]); }");
  root.Write("www/change.vyh", "@{ session[\"k\"] = \"b\"; echo(\"changed\"); }");
  root.Write("www/remove.vyh", "@{ session.Remove(); echo(\"removed\"); }");
  root.Write(std::string("session/") + kId, "session\n{\nk:a\n}\n");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_TRUE(disk.Remount(MS_RDONLY));

  const std::string read = root.Page(vyas, "read.vyh");
  EXPECT_EQ(StatusLine(read), "HTTP/1.1 200 OK");
  EXPECT_EQ(BodyOf(read), kMark + "a");
  const std::vector<std::string> refused = {"change.vyh", "remove.vyh"};
  for (const std::string& page : refused) {
    const std::string answer = root.Page(vyas, page);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 500 Internal Server Error") << page;
    EXPECT_EQ(BodyOf(answer), "session not saved, Read-only file system") << page;
  }
  EXPECT_EQ(ReadWholeFile(root.SessionFile(kId)), "session\n{\nk:a\n}\n");

  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  const std::string log = root.Log();
  EXPECT_NE(log.find("] <error> session not touched, Read-only file system: /read.vyh"), std::string::npos) << log;
  for (const std::string& page : refused) {
    EXPECT_NE(log.find("] <error> session not saved, Read-only file system: /" + page), std::string::npos) << log;
  }
}

// One value of 64 MiB, with a blank, a quote and a backslash that its written form must quote
// and escape, at the default page memory bound: written, and read back whole by the next
// request. Building and reading 64 MiB takes a few seconds under the sanitizers.
TEST(SessionsLive, ALargeValueIsWrittenAndReadBack) {
  SessionRoot root;
  root.Write("www/store.vyh",
             "@{ var s = \"0123456789 \\\"\\\\ ab\"; while (string.Length(s) < 67108864) s = s + s; end\n"
             "session.Create(); session[\"big\"] = s; echo(session.ID); }");
  root.Write("www/load.vyh",
             "@{ var v = session[\"big\"]; echo(string.Length(v)); echo(\"|\"); echo(string.Right(v, 16)); }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  const std::string stored = root.Page(vyas, "store.vyh", "none");
  ASSERT_EQ(StatusLine(stored), "HTTP/1.1 200 OK") << stored.substr(0, 300);
  const std::string id = BodyOf(stored).substr(kMark.size());
  EXPECT_GT(std::filesystem::file_size(root.SessionFile(id)), 64u << 20);
  const std::string loaded = root.Page(vyas, "load.vyh", id);
  EXPECT_EQ(BodyOf(loaded), kMark + "67108864|0123456789 \"\\ ab") << loaded.substr(0, 300);
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  EXPECT_EQ(root.Log().find("<error>"), std::string::npos) << root.Log();
}

}  // namespace

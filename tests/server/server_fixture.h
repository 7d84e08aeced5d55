// A test server's root folder with its files, loaded into the process's settings as a start
// loads them, and requests run through VyHttp's worker steps with the server's resolver
// and handlers.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "http/http_job.h"
#include "server/server_start.h"
#include "server/server_state.h"
#include "tests/server/root_folder.h"

namespace server_test {

// Loaded into this process's settings as a start loads them.
class TestRoot : public RootFolder {
 public:
  ~TestRoot() { FreeSettings(); }

  // What a start reads, without VyHttp.
  bool Load() const {
    SetRootFolder(path().c_str());
    return LoadServerFiles(CreateSettings());
  }
  ServerSettings& settings() const { return *Settings(); }
};

struct Answer {
  int32_t resolved = -1;  // the resolver's result
  std::string filePath;
  std::string appName;
  int32_t status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  std::string bytes;  // the whole response as sent
  bool dropped = false;
  bool quick = false;  // answered by the network thread's quick path
};

// Runs "METHOD target" with the extra header lines (and the body after them) through
// parsing, the resolver, the handler and the response writer.
// A root with one application at "/" serving the ".vyh" pages of its folder "www", and the
// engine and VyBase in the server's roots with the server's script objects registered.
class PageServer : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestRoot root_;
};

Answer Request(const std::string& target, const std::string& method = "GET", const std::string& headerLines = "",
               const std::string& body = "");
// The same tried first as the network thread tries it, with the static handler's quick form;
// what that leaves goes on as on a worker.
Answer QuickRequest(const std::string& target, const std::string& method = "GET", const std::string& headerLines = "");

}  // namespace server_test

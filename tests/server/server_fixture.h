// A test server's root folder with its files, loaded into the process's settings as a start
// loads them, and requests run through VyHttp's worker steps with the server's resolver
// and handlers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "http/http_job.h"
#include "server/server_start.h"
#include "server/server_state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace server_test {

constexpr const char kMimeTypes[] = "css\ttext/css\nhtml\ttext/html\npng\timage/png\ntxt\ttext/plain\n";

class TestRoot {
 public:
  TestRoot() { Write("mime_types.txt", kMimeTypes); }
  ~TestRoot() { FreeSettings(); }

  const std::string& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  // Creates the folders on the way.
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(folder_ / name).parent_path());
    WriteWholeFile(folder_ / name, text);
  }
  void WriteConfig(const std::string& text) const { Write("VYAS.cfg", text); }
  // What a start reads, without VyHttp.
  bool Load() const {
    SetRootFolder(folder_.path().c_str());
    return LoadServerFiles(CreateSettings());
  }
  ServerSettings& settings() const { return *Settings(); }

 private:
  TempFolder folder_;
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
};

// Runs "METHOD target" with the extra header lines through parsing, the resolver, the
// handler and the response writer.
Answer Request(const std::string& target, const std::string& method = "GET", const std::string& headerLines = "");

}  // namespace server_test

// A root folder for a vyas of a test's own: pages, compiled pages and css files of the
// unnamed application in "www", with helpers to set and read the files' times.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "tests/server/live_server.h"

namespace server_test {

class PageRoot : public LiveRoot {
 public:
  // More of the application's keys, as "cachefolders { 1:/cache }".
  explicit PageRoot(const std::string& applicationKeys = "") {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " }\n vd { path:" + (*this / "www") +
                " files { 1:vyh 2:css 3:aspx } " + applicationKeys + " }\n}\n");
  }
  std::string Get(const std::string& path) const { return Fetch(port(), http_test::Get(path)); }
  void SetTime(const std::string& name, const timespec& when) const {
    const timespec times[2] = {when, when};
    EXPECT_EQ(utimensat(AT_FDCWD, (*this / name).c_str(), times, 0), 0) << name;
  }
  timespec Time(const std::string& name) const { return Status(name).st_mtim; }
  ino_t Inode(const std::string& name) const { return Status(name).st_ino; }

 private:
  struct stat Status(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(stat((*this / name).c_str(), &info), 0) << name;
    return info;
  }
};

}  // namespace server_test

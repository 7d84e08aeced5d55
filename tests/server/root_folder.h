// A server root folder for one test, with the files written into it.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace server_test {

constexpr const char kMimeTypes[] = "css\ttext/css\nhtml\ttext/html\npng\timage/png\ntxt\ttext/plain\n";

class RootFolder {
 public:
  RootFolder() { Write("mime_types.txt", kMimeTypes); }

  const std::string& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  // Creates the folders on the way.
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(folder_ / name).parent_path());
    WriteWholeFile(folder_ / name, text);
  }
  void WriteConfig(const std::string& text) const { Write("VYAS.cfg", text); }
  // The texts of the files in that folder of the root, one after another (a daily log's days).
  std::string FilesText(const std::string& name) const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / name)) {
      if (entry.is_regular_file()) text += ReadWholeFile(entry.path());
    }
    return text;
  }
  // The entries of the server's trace file, without their time stamps.
  std::vector<std::string> TraceEntries() const {
    std::vector<std::string> entries;
    const std::string text = ReadWholeFile(folder_ / "vyws_exit.log");
    for (size_t at = text.find("\r\n["); at != std::string::npos;) {
      const size_t start = text.find("] ", at) + 2;
      const size_t next = text.find("\r\n[", start);
      entries.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
      at = next;
    }
    return entries;
  }

 private:
  TempFolder folder_;
};

}  // namespace server_test

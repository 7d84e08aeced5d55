#include "tools/vyas/root_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/sconfig.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// The path is the terminal's UTF-8; the file layer takes the system's code page 936.
bool ReadAll(const std::string& path, std::string* text, std::string* problem) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    *problem = "cannot read " + path + ": it is a folder";
    return false;
  }
  if (platform::ReadWholeFile(platform::Utf8ToAnsi(path).c_str(), text)) return true;
  *problem = "cannot read " + path + ": " + std::strerror(errno);
  return false;
}

// The server's rule: the "port" of the "server" body, 80 without one.
int32_t ConfiguredPort(const SConfig& config) {
  sobject<SConfig::SBody> server = config.FindPath("config/server");
  if (!server) return 80;
  sstring port = server->GetAttr("port");
  return port.get() != nullptr ? port.ToInt() : 80;
}

}  // namespace

RootCheck CheckRootFolder(const std::string& folder) {
  RootCheck check;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string text;
  if (!ReadAll(base + "VYAS.cfg", &text, &check.problem)) return check;
  SConfig config;
  config.Parse(text.c_str());
  if (config.GetStopLine() != 0) {
    check.problem = base + "VYAS.cfg stops parsing at line " + std::to_string(config.GetStopLine());
    return check;
  }
  std::string mime;
  if (!ReadAll(base + "mime_types.txt", &mime, &check.problem)) return check;
  check.port = ConfiguredPort(config);
  check.ok = true;
  return check;
}

std::string LastTraceEntry(const std::string& path) {
  std::string text;
  std::string problem;
  if (!ReadAll(path, &text, &problem)) return "";
  const size_t start = text.rfind("] ");
  return start == std::string::npos ? "" : text.substr(start + 2);
}

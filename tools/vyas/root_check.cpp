/*
 * Reads a root folder's "VYAS.cfg" and "mime_types.txt" and fills a RootCheck. The first file that
 * cannot be read, or a configuration that stops parsing early, sets the problem and returns with
 * ok still false. Otherwise the check takes the port and bind address from the "config/server"
 * body and adds a warning for each "vd" entry whose path is not a folder. ReadAll also serves
 * LastTraceEntry, which yields "" when the trace file cannot be read.
 */
#include "tools/vyas/root_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/sconfig.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// The path is the terminal's UTF-8; the file layer takes the system's code page 936. Only a
// regular file is opened: opening a FIFO would wait for a writer.
bool ReadAll(const std::string& path, std::string* text, std::string* problem) {
  // A status error leaves a status that is neither a folder nor existing, so the path falls
  // through to ReadWholeFile, whose errno then names the failure.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (std::filesystem::is_directory(status)) {
    *problem = "cannot read " + path + ": it is a folder";
    return false;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    *problem = "cannot read " + path + ": it is not a regular file";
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
  // 80 is used only when the attribute is absent; a present value such as "8080" goes through
  // ToInt and gives 8080.
  return port.get() != nullptr ? port.ToInt() : 80;
}

std::string ConfiguredAddress(const SConfig& config) {
  sobject<SConfig::SBody> server = config.FindPath("config/server");
  return server ? server->GetAttr("bindaddress").c_str() : "";
}

// An application whose folder is missing answers 404 to every request: said at the start.
// The file is code page 936 text, so a name saved as UTF-8 names another folder.
void CheckApplicationFolders(const SConfig& config, const std::string& base, std::vector<std::string>* warnings) {
  sobject<SConfig::SBody> root = config.FindPath("config");
  if (!root) return;
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    sobject<SConfig::SBody> body = root->GetChild(i);
    if (body->GetName() != "vd") continue;
    const sstring name = body->GetAttr("name");
    const sstring path = body->GetAttr("path");
    const std::string application = "application \"" + platform::AnsiToUtf8(name.c_str()) + "\"";
    if (path.empty()) {
      warnings->push_back(application + " has no path: it serves nothing");
      continue;
    }
    std::string folder = platform::FileSystemPath(path.c_str());
    // A relative path is joined to the root, so "apps/shop" under "/srv/root/" checks
    // "/srv/root/apps/shop".
    if (folder[0] != '/') folder = base + folder;
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(folder, ignored);
    if (std::filesystem::is_directory(status)) continue;
    std::string warning = application + ": " + folder + (std::filesystem::exists(status) ? " is not a folder" : " is missing");
    if (!platform::IsAscii(path.View())) warning += " (VYAS.cfg is read as code page 936)";
    warnings->push_back(warning);
  }
}

}  // namespace

RootCheck CheckRootFolder(const std::string& folder) {
  RootCheck check;
  // The root "/srv/root" becomes "/srv/root/", and "/srv/root/" stays as it is, so each file name
  // is appended after exactly one slash.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string text;
  if (!ReadAll(base + "VYAS.cfg", &text, &check.problem)) return check;
  SConfig config;
  config.Parse(text.c_str());
  // A configuration that stops parsing is reported before "mime_types.txt" is read, so its message
  // wins over a missing mime file.
  if (config.GetStopLine() != 0) {
    check.problem = base + "VYAS.cfg stops parsing at line " + std::to_string(config.GetStopLine());
    return check;
  }
  std::string mime;
  if (!ReadAll(base + "mime_types.txt", &mime, &check.problem)) return check;
  check.port = ConfiguredPort(config);
  check.address = ConfiguredAddress(config);
  CheckApplicationFolders(config, base, &check.warnings);
  check.ok = true;
  return check;
}

std::string LastTraceEntry(const std::string& path) {
  std::string text;
  std::string problem;
  if (!ReadAll(path, &text, &problem)) return "";
  // The entry runs from the last "] " to the end of the file, so "[hh:mm:ss.mmm] Init log..."
  // gives "Init log...".
  const size_t start = text.rfind("] ");
  return start == std::string::npos ? "" : text.substr(start + 2);
}

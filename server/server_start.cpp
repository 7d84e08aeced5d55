#include "server/server_start.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "common/contracts/vyws.h"
#include "common/sconfig.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "server/regular_file.h"
#include "server/server_log.h"
#include "server/server_state.h"
#include "server/start_trace.h"
#include "server/url_resolver.h"
#include "server/visit_log.h"

namespace {

constexpr int32_t kHighestPort = 65535;

bool LoadConfiguration(ServerSettings& settings) {
  std::string text;
  // A FIFO or a device would hold the start in open().
  if (!ReadRegularFile(sstring::ConcatCStr(RootFolder(), "VYAS.cfg").c_str(), LastLink::kFollow, &text)) return false;
  SConfig config;
  config.Parse(text.c_str());
  if (sobject<SConfig::SBody> root = config.FindPath("config")) {
    if (sobject<SConfig::SBody> server = root->FindPath("server")) LoadSettings(settings, *server);
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
      sobject<SConfig::SBody> body = root->GetChild(i);
      if (body->GetName() != "vd") continue;
      sobject<CVyApp> app(new CVyApp());
      if (app->Load(*body)) settings.applications.push_back(app);
    }
  }
  // An empty or missing "sessionpath" means the folder "session" in the root folder.
  if (settings.sessionFolder.empty()) settings.sessionFolder = sstring::ConcatCStr(RootFolder(), "session");
  return true;
}

sstring LogFolder(const ServerSettings& settings) {
  return settings.logFolder.empty() ? sstring::ConcatCStr(RootFolder(), "logs") : settings.logFolder;
}

// Null when sessions can be written in the folder, made when missing; else the start of the
// message, with errno telling why. Permission bits alone do not settle it (root ignores them),
// so the system is asked for the access the server's own user has.
const char* SessionFolderProblem(const sstring& folder) {
  if (!platform::CreateFolders(folder.c_str())) return "cannot make the session folder ";
  if (faccessat(AT_FDCWD, platform::FileSystemPath(folder.c_str()).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return "cannot write in the session folder ";
  }
  return nullptr;
}

// The static files kept open take a share of the descriptors the process may hold, so that
// however many files a crawler asks for, sessions, pages and logs can still open theirs.
void KeepStaticFiles(ServerSettings& settings) {
  rlimit files{};
  const uint64_t limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 0;
  const size_t kept = KeptFilesFor(limit);
  const int32_t idleSeconds = settings.fileIdleSeconds;
  settings.staticHandler.KeepFiles(kept, idleSeconds < INT32_MAX / 1000 ? idleSeconds * 1000 : INT32_MAX);
  TraceToFile(("descriptor limit " + std::to_string(limit) + ", static files kept open at most " +
               std::to_string(kept) + ", each for " + std::to_string(idleSeconds) + " s unused").c_str());
}

}  // namespace

bool LoadServerFiles(ServerSettings& settings) {
  ResetSettings(settings);
  TraceToFile("Loading config...");
  if (!LoadConfiguration(settings)) return false;
  TraceToFile("Loading Mime...");
  if (!LoadMimeTypes(settings.mimeTypes, sstring::ConcatCStr(RootFolder(), "mime_types.txt").c_str())) {
    TraceToFile("Load mimes failed...");
    return false;
  }
  if (const char* problem = SessionFolderProblem(settings.sessionFolder)) {
    const int error = errno;
    TraceStartFailure(std::string(problem) + settings.sessionFolder.c_str() + ": " + std::strerror(error));
    return false;
  }
  PublishSweepSettings(settings.sessionFolder);
  TraceToFile("Enable log...");
  if (settings.loggingEnabled) {
    const sstring folder = LogFolder(settings);
    if (!platform::CreateFolders(folder.c_str())) {
      const int error = errno;
      TraceToFile("Init log...");
      TraceStartFailure(std::string("cannot make the log folder ") + folder.c_str() + ": " + std::strerror(error));
      return false;
    }
  }
  return true;
}

bool StartServer() {
  ServerSettings& settings = *Settings();
  if (!LoadServerFiles(settings)) return false;
  ForgetVisitTable();
  if (settings.loggingEnabled && !StartServerLog(LogFolder(settings).c_str(), settings.logQueue)) {
    TraceToFile("Init log...");
    return false;
  }
  KeepStaticFiles(settings);
  TraceToFile("Init Vyrkel...");
  TraceToFile("Start http server...");
  vyhttp* http = Roots().http;
  if (http == nullptr) return false;
  if (settings.port < 0 || settings.port > kHighestPort) {
    TraceStartFailure("port " + std::to_string(settings.port) + " is out of range (0 to " +
                      std::to_string(kHighestPort) + ")");
    return false;
  }
  http->AddFileHandler("*", HandleStaticRequest);
  http->SetQuickFileHandler("*", HandleStaticRequestQuick);
  http->AddFileHandler("aspx", HandleScriptRequest);
  http->AddFileHandler("vyh", HandleScriptRequest);
  http->SetPathConverter(ResolveUrl);
  http->SetLogHandler(OnServerEvent);
  http->SetStopWait(StopWaitMs(settings));
  http->SetStopIdle(StopIdleMs(settings));
  http->SetSecureCookies(settings.secureCookies ? 1 : 0);
  // A designer's preview is for the designer's machine only.
  const char* address = settings.initFlag == vyws::kPreviewHost ? "127.0.0.1" : settings.bindAddress.c_str();
  in_addr parsed{};
  if (*address != 0 && inet_pton(AF_INET, address, &parsed) != 1) {
    TraceStartFailure(std::string("bindaddress ") + address + " is not a dotted IPv4 address");
    return false;
  }
  if (http->Start(address, settings.port) != 0) return false;
  TraceToFile("服务启动成功");
  return true;
}

void StopServer() {
  TraceToFile("正在退出RevUzar");
  if (vyhttp* http = Roots().http) {
    TraceToFile("正在停止HttpServer...");
    http->Stop();
    TraceToFile("HttpServer已停止");
    if (ServerSettings* settings = Settings()) settings->staticHandler.ForgetFiles();
    TraceToFile("清理FileHandlerVy");
    TraceToFile("已清理FileHandlerVy");
  }
  // The visits of the answered requests are stored, or counted in the log, before it stops.
  StopVisitLog();
  if (ServerLog()) {
    TraceToFile("正在退出Logger");
    StopServerLog();
    TraceToFile("已退出Logger");
  }
  TraceToFile("RevUzar已经停止");
}

int32_t HandleStaticRequest(vyhttp_request* request) {
  if (ServerSettings* settings = Settings()) settings->staticHandler.Handle(request);
  return 0;
}

int32_t HandleStaticRequestQuick(vyhttp_request* request) {
  ServerSettings* settings = Settings();
  return settings != nullptr && settings->staticHandler.HandleQuick(request) ? 0 : 1;
}

int32_t HandleScriptRequest(vyhttp_request* request) {
  if (ServerSettings* settings = Settings()) settings->scriptHandler.Handle(request);
  return 0;
}

void OnServerEvent(vyhttp_request* request, int32_t kind, const char* text) {
  if (kind == 0 || kind == 1) WriteServerLog(text != nullptr ? text : "", kind == 0 ? 0 : 2);
  ServerSettings* settings = Settings();
  // Answered requests are many: their record is made only when it is written.
  if (kind == 2 && request != nullptr && settings != nullptr && settings->visitLogging) {
    LogVisit(VisitOf(request, text));
  }
}

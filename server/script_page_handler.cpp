#include "server/script_page_handler.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/script_string_impl.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "server/compiled_page.h"
#include "server/error_page.h"
#include "server/http_date.h"
#include "server/request_context.h"
#include "server/request_slot.h"
#include "server/server_log.h"
#include "server/server_state.h"

namespace {

const char kSessionCookie[] = "__sid__";
const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

enum class Lookup { kReady, kMissing, kAnswered };

struct PageFiles {
  std::string source;
  std::string compiled;
  bool hasSource = false;
  bool hasCompiled = false;
  int64_t sourceTime = 0;
  int64_t compiledTime = 0;
};

Lookup CompileAndCache(vyscript* engine, CVyApp& app, vyhttp_request* request, const PageFiles& files,
                       PageModule* module) {
  *module = CompilePage(engine, app, request, files.source);
  if (!*module) {
    SendErrorPage(request, ("compile module failed:" + files.source).c_str());
    return Lookup::kAnswered;
  }
  // A compiled file that cannot be written costs nothing more than the next compile: the
  // cache knows which source the module came from and serves it until the source changes.
  SaveCompiledPage(engine, module->get(), files.compiled);
  app.PutCachedModule(files.source.c_str(), module->get(), files.sourceTime);
  return Lookup::kReady;
}

// The page's module: compiled when the source is newer than its compiled file (whole
// seconds), otherwise from the cache or the compiled file.
Lookup ObtainModule(vyscript* engine, CVyApp& app, vyhttp_request* request, PageModule* module) {
  PageFiles files;
  files.source = request->GetFilePath();
  files.compiled = CompiledPathOf(files.source);
  files.hasSource = platform::GetFileModifiedTime(files.source.c_str(), &files.sourceTime);
  files.hasCompiled = platform::GetFileModifiedTime(files.compiled.c_str(), &files.compiledTime);

  if (files.hasSource && (!files.hasCompiled || files.sourceTime > files.compiledTime)) {
    int64_t compiledFrom = CVyApp::kUnknownSourceTime;
    *module = app.GetCachedModule(files.source.c_str(), &compiledFrom);
    if (*module && compiledFrom == files.sourceTime) return Lookup::kReady;
    return CompileAndCache(engine, app, request, files, module);
  }
  if (!files.hasCompiled) return Lookup::kMissing;
  *module = app.GetCachedModule(files.source.c_str());
  if (*module) return Lookup::kReady;
  *module = LoadCompiledPage(engine, files.compiled);
  if (*module) {
    app.PutCachedModule(files.source.c_str(), module->get());
    return Lookup::kReady;
  }
  // A damaged compiled file, or one of an older format, is replaced from its source.
  if (files.hasSource) return CompileAndCache(engine, app, request, files, module);
  SendErrorPage(request, ("load module failed:" + files.source).c_str());
  return Lookup::kAnswered;
}

// The page's output, or its error text with the call stack, in the ANSI code page.
std::string RunPage(vyscript* engine, IScriptUnknown* module, vyhttp_request* request, int32_t timeoutSeconds) {
  sobject<IScriptString> output(new IScriptStringImplEx);
  sobject<IScriptString> error(new IScriptStringImplEx);
  const int32_t limitMs = timeoutSeconds < INT32_MAX / 1000 ? timeoutSeconds * 1000 : INT32_MAX;
  const int32_t result = engine->ExecuteLimited(module, output.get(), error.get(), limitMs);
  if (result == 2) {
    WriteServerLog(sstring::FromFormat("page time limit exceeded: %s", request->GetPath()).c_str(), 2);
  }
  return TextOf(result == 0 ? output.get() : error.get());
}

// False when the body cannot hold the page.
bool AppendPage(vyhttp_request* request, const std::string& page) {
  vyhttp_buffer* body = request->GetBody();
  const std::string text = platform::AnsiToUtf8(page);
  const size_t length = static_cast<size_t>(body->GetLength()) + sizeof kByteOrderMark + text.size();
  if (length > INT32_MAX || body->Reserve(static_cast<int32_t>(length)) != 0) return false;
  body->Append(kByteOrderMark, sizeof kByteOrderMark);
  body->Append(text.data(), static_cast<int32_t>(text.size()));
  return true;
}

void SetPageHeaders(vyhttp_request* request) {
  vyhttp_key_value* headers = request->GetResponseHeaders();
  headers->Set("Content-Type", "text/html; charset=UTF-8");
  headers->Set("Connection", "keep-alive");
  headers->Set("Server", kServerName);
  char length[24];
  std::snprintf(length, sizeof length, "%d", static_cast<int>(request->GetBody()->GetLength()));
  headers->Set("Content-Length", length);
  char date[kHttpDateSize];
  FormatHttpDate(static_cast<int64_t>(std::time(nullptr)), date);
  headers->Set("Date", date);
}

}  // namespace

void CFileHandlerVy::Handle(vyhttp_request* request) {
  WriteServerLog("enter FileHandlerVy...", 0);
  RequestSlot slot(request);
  ServerSettings* settings = Settings();
  const char* appName = request->GetAppName() != nullptr ? request->GetAppName() : "";
  CVyApp* app = settings != nullptr ? FindApp(settings->applications, appName) : nullptr;
  if (app == nullptr) {
    SendErrorPage(request, sstring::FromFormat("cannot find app:%s", appName).c_str());
    return;
  }
  vyscript* engine = Roots().script;
  if (engine == nullptr) {
    SendErrorPage(request, "cannot load vyscript");
    return;
  }
  PageModule module;
  const Lookup lookup = ObtainModule(engine, *app, request, &module);
  if (lookup == Lookup::kAnswered) return;
  if (lookup == Lookup::kMissing) {
    request->SetStatus(404);
    SetPageHeaders(request);
    return;
  }

  RequestContext context(GetSessionPath());
  const char* sessionId = request->GetCookies()->Get(kSessionCookie);
  if (sessionId != nullptr && *sessionId != 0) context.LoadSession(sessionId);
  const std::string page = RunPage(engine, module.get(), request, settings->pageTimeout);
  module.Reset();
  const bool head = strcasecmp(request->GetMethod(), "head") == 0;
  const bool fits = head || AppendPage(request, page);
  context.End();
  if (!fits) {
    SendErrorPage(request, "not enough memory");
    return;
  }
  SetPageHeaders(request);
}

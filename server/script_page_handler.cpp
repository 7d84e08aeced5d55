#include "server/script_page_handler.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "common/script_string_impl.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "server/compiled_page.h"
#include "server/error_page.h"
#include "server/html_text.h"
#include "server/http_date.h"
#include "server/page_inputs.h"
#include "server/request_context.h"
#include "server/request_slot.h"
#include "server/server_log.h"
#include "server/server_state.h"

namespace {

const char kSessionCookie[] = "__sid__";
const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

enum class Lookup { kReady, kMissing, kAnswered };

Lookup CompileAndCache(vyscript* engine, CVyApp& app, vyhttp_request* request, const std::string& source,
                       ExpandedPage& page, PageModule* module) {
  *module = CompilePage(engine, request, page);
  if (!*module) {
    SendErrorPage(request, ("compile module failed:" + app.UrlPathOf(source)).c_str());
    return Lookup::kAnswered;
  }
  // A compiled file that cannot be written costs nothing more than the next compile: the
  // cache knows which files the module came from and serves it until one of them changes.
  SaveCompiledPage(engine, module->get(), CompiledPathOf(source), CompiledPageTime(page.inputs));
  app.PutCachedModule(source.c_str(), module->get(), std::make_shared<const PageInputs>(std::move(page.inputs)));
  return Lookup::kReady;
}

// After a start, a SIGHUP or a change: the compiled file serves when its time is the stamp
// of the page and every file it includes as they are now (the source is read once to know
// them), so it was made from them; otherwise the page is compiled again.
Lookup ObtainFromFiles(vyscript* engine, CVyApp& app, vyhttp_request* request, const std::string& source,
                       PageModule* module) {
  const std::string compiled = CompiledPathOf(source);
  int64_t compiledTime = 0;
  const bool hasCompiled = platform::GetFileModifiedTimeNs(compiled.c_str(), &compiledTime);
  const PageInput sourceInput = InputOf(source);
  if (sourceInput.modified == kAbsentInput) {
    if (!hasCompiled) return Lookup::kMissing;
    // A site deployed as compiled pages: this one serves until its source appears.
    *module = LoadCompiledPage(engine, compiled);
    if (!*module) {
      SendErrorPage(request, ("load module failed:" + app.UrlPathOf(source)).c_str());
      return Lookup::kAnswered;
    }
    app.PutCachedModule(source.c_str(), module->get(),
                        std::make_shared<const PageInputs>(PageInputs{sourceInput}));
    return Lookup::kReady;
  }
  ExpandedPage page = ExpandPage(app, source);
  // A page whose includes cannot be read now is compiled, to say why.
  if (hasCompiled && page.expanded && compiledTime == CompiledPageTime(page.inputs)) {
    *module = LoadCompiledPage(engine, compiled);
    if (*module) {
      app.PutCachedModule(source.c_str(), module->get(), std::make_shared<const PageInputs>(std::move(page.inputs)));
      return Lookup::kReady;
    }
    // A damaged compiled file, or one of an older format, is replaced from its source.
  }
  return CompileAndCache(engine, app, request, source, page, module);
}

// The page's module. The usual road costs one stat of the page and of each file it
// includes: the module in memory serves while they all keep the times they were read with.
Lookup ObtainModule(vyscript* engine, CVyApp& app, vyhttp_request* request, PageModule* module) {
  const std::string source = request->GetFilePath();
  std::shared_ptr<const PageInputs> inputs;
  *module = app.GetCachedModule(source.c_str(), &inputs);
  if (*module && inputs != nullptr && InputsUnchanged(*inputs)) return Lookup::kReady;
  module->Reset();
  return ObtainFromFiles(engine, app, request, source, module);
}

// The page's output, or its error text with the call stack made safe for HTML (it may
// quote the request), in the ANSI code page.
std::string RunPage(vyscript* engine, IScriptUnknown* module, vyhttp_request* request, const ServerSettings& settings) {
  sobject<IScriptString> output(new IScriptStringImplEx);
  sobject<IScriptString> error(new IScriptStringImplEx);
  const int32_t timeoutSeconds = settings.pageTimeout;
  const int32_t limitMs = timeoutSeconds < INT32_MAX / 1000 ? timeoutSeconds * 1000 : INT32_MAX;
  const int64_t memoryBytes = int64_t{settings.pageMemoryMiB} * 1024 * 1024;
  const int32_t result = engine->ExecuteLimited(module, output.get(), error.get(), limitMs, memoryBytes);
  if (result == 2) {
    WriteServerLog(sstring::FromFormat("page time limit exceeded: %s", request->GetPath()).c_str(), 2);
  } else if (result == 3) {
    WriteServerLog(sstring::FromFormat("page memory limit exceeded: %s", request->GetPath()).c_str(), 2);
  }
  return result == 0 ? TextOf(output.get()) : EscapeErrorText(TextOf(error.get()));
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
  const std::string page = RunPage(engine, module.get(), request, *settings);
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

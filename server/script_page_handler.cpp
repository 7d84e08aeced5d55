#include "server/script_page_handler.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "common/script_string_impl.h"
#include "platform/allocation_meter.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "server/compiled_page.h"
#include "server/error_page.h"
#include "server/html_text.h"
#include "server/http_date.h"
#include "server/page_inputs.h"
#include "server/page_output.h"
#include "server/request_context.h"
#include "server/request_slot.h"
#include "server/resolved_file.h"
#include "server/server_log.h"
#include "server/server_state.h"

namespace {

const char kSessionCookie[] = "__sid__";
const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

enum class Lookup { kReady, kMissing, kAnswered };

std::shared_ptr<PageInputs> InputsOf(const std::string& source) {
  auto inputs = std::make_shared<PageInputs>();
  inputs->compiledDiskPath = platform::FileSystemPath(CompiledPathOf(source).c_str());
  return inputs;
}

// The files a module made from the page's text was made from, kept with it. A page run
// under another name than its source's also keeps its own name, absent, so that a source
// appearing there takes over.
void KeepPageFiles(PageInputs& inputs, PageFiles files, const std::string& path, const std::string& source) {
  inputs.files = std::move(files);
  if (source != path) inputs.files.emplace_back(path);
}

Lookup CompileAndCache(vyscript* engine, CVyApp& app, vyhttp_request* request, const std::string& path,
                       const std::string& source, ExpandedPage& page, std::shared_ptr<PageInputs> inputs,
                       PageModule* module) {
  *module = CompilePage(engine, request, page);
  if (!*module) {
    SendErrorPage(request, ("compile module failed:" + app.UrlPathOf(source)).c_str());
    return Lookup::kAnswered;
  }
  // A compiled file that cannot be written costs nothing more than the next compile: the
  // cache knows which files the module came from and serves it until one of them changes.
  SaveCompiledPage(engine, module->get(), inputs->compiledDiskPath, CompiledPageTime(page.inputs));
  inputs->compiled = IdentityAt(inputs->compiledDiskPath);
  KeepPageFiles(*inputs, std::move(page.inputs), path, source);
  app.PutCachedModule(path.c_str(), module->get(), std::move(inputs));
  return Lookup::kReady;
}

// A site deployed as compiled pages: the page serves from its compiled file while it has no
// source and that file stays the one loaded. Its folder is watched too, for a source of
// another letter case appearing beside it.
Lookup ObtainCompiledOnly(vyscript* engine, CVyApp& app, vyhttp_request* request, const std::string& path,
                          PageInput pageInput, std::shared_ptr<PageInputs> inputs, PageModule* module) {
  switch (LoadCompiledPage(engine, inputs->compiledDiskPath, std::nullopt, module, &inputs->compiled)) {
    case CompiledLoad::kMissing:
      return Lookup::kMissing;
    case CompiledLoad::kLoaded: {
      PageInput folder(path.substr(0, path.rfind('/') + 1));
      folder.identity = IdentityAt(folder.diskPath);
      inputs->files.push_back(std::move(pageInput));
      inputs->files.push_back(std::move(folder));
      app.PutCachedModule(path.c_str(), module->get(), std::move(inputs));
      return Lookup::kReady;
    }
    default:
      SendErrorPage(request, ("load module failed:" + app.UrlPathOf(path)).c_str());
      return Lookup::kAnswered;
  }
}

// After a start, a SIGHUP or a change: the compiled file serves when its time is the stamp
// of the page and every file it includes as they are now (the source is read once to know
// them), so it was made from them; otherwise the page is compiled again. A page whose path
// names no source runs a source that shares its compiled file, of another letter case or
// the other extension, when there is one.
Lookup ObtainFromFiles(vyscript* engine, CVyApp& app, vyhttp_request* request, const std::string& path,
                       PageModule* module) {
  std::shared_ptr<PageInputs> inputs = InputsOf(path);
  PageInput pageInput(path);
  pageInput.identity = IdentityAt(pageInput.diskPath);
  std::string source = path;
  if (pageInput.identity.absent()) {
    source = SourceSharingCompiledPage(path);
    if (source.empty()) return ObtainCompiledOnly(engine, app, request, path, std::move(pageInput), std::move(inputs), module);
  }
  ExpandedPage page = ExpandPage(app, source);
  // A page whose includes cannot be read now is compiled, to say why; a damaged compiled
  // file, or one of an older format, is replaced from its source.
  if (page.expanded &&
      LoadCompiledPage(engine, inputs->compiledDiskPath, CompiledPageTime(page.inputs), module, &inputs->compiled) ==
          CompiledLoad::kLoaded) {
    KeepPageFiles(*inputs, std::move(page.inputs), path, source);
    app.PutCachedModule(path.c_str(), module->get(), std::move(inputs));
    return Lookup::kReady;
  }
  module->Reset();
  return CompileAndCache(engine, app, request, path, source, page, std::move(inputs), module);
}

// A page with its source keeps its module when only its compiled file changed (a page of
// the same name with another extension wrote it, or another server did): the module is made
// from the files as they are. Once the compiled file is deleted the page is compiled again,
// which is how an edit that kept time, size and inode is taken up.
bool KeepModule(CVyApp& app, const std::string& source, IScriptUnknown* module, const PageInputs& inputs) {
  if (inputs.files.empty() || inputs.files.front().identity.absent()) return false;
  auto seen = std::make_shared<PageInputs>(inputs);
  seen->compiled = IdentityAt(seen->compiledDiskPath);
  if (seen->compiled.absent()) return false;
  app.PutCachedModule(source.c_str(), module, std::move(seen));
  return true;
}

// The page's module. The usual road costs one stat of the page, of each file it includes
// and of its compiled file: the module in memory serves while they all are as they were read.
Lookup ObtainModule(vyscript* engine, CVyApp& app, vyhttp_request* request, PageModule* module) {
  const std::string source = request->GetFilePath();
  std::shared_ptr<const PageInputs> inputs;
  *module = app.GetCachedModule(source.c_str(), &inputs);
  if (*module && inputs != nullptr) {
    // The resolver looked at the page just before, on this thread: that look is the page's.
    struct stat seen {};
    const bool resolved = TakeResolvedFile(request, source.c_str(), &seen);
    const InputCheck check = CheckInputs(*inputs, resolved ? &seen : nullptr);
    if (check == InputCheck::kUnchanged) return Lookup::kReady;
    if (check == InputCheck::kCompiledChanged && KeepModule(app, source, module->get(), *inputs)) return Lookup::kReady;
  }
  module->Reset();
  return ObtainFromFiles(engine, app, request, source, module);
}

// The page's memory bound for its whole request: the heap counter charges what this thread
// takes to it from the session's load to the page's answer in the body.
class RequestMeter {
 public:
  explicit RequestMeter(int64_t bytes) : bound_(bytes > 0) {
    if (!bound_) return;
    meter_.limit = bytes;
    previous_ = platform::BindAllocationMeter(&meter_);
  }
  ~RequestMeter() {
    if (bound_) platform::BindAllocationMeter(previous_);
  }
  RequestMeter(const RequestMeter&) = delete;
  RequestMeter& operator=(const RequestMeter&) = delete;

  PageMemoryMeter* get() { return bound_ ? &meter_ : nullptr; }

 private:
  PageMemoryMeter meter_;
  bool bound_;
  PageMemoryMeter* previous_ = nullptr;
};

// While it lives, the HTTP server's checks on this thread answer to the page's bound too: the
// cookies a page sets are encoded there.
class HttpChecked {
 public:
  explicit HttpChecked(PageMemoryMeter* meter) : http_(meter != nullptr ? Roots().http : nullptr) {
    if (http_ != nullptr) previous_ = http_->BindPageMemory(meter);
  }
  ~HttpChecked() {
    if (http_ != nullptr) http_->BindPageMemory(previous_);
  }
  HttpChecked(const HttpChecked&) = delete;
  HttpChecked& operator=(const HttpChecked&) = delete;

 private:
  vyhttp* http_;
  PageMemoryMeter* previous_ = nullptr;
};

// While it lives, the database calls of this thread end at the page's time limit too, so a
// page waiting on the database is not left waiting past it, nor is its statement left running.
class DbCallsLimited {
 public:
  explicit DbCallsLimited(int32_t limitMs) : db_(limitMs > 0 ? Roots().db : nullptr) {
    if (db_ != nullptr) previous_ = db_->BindCallDeadline(platform::MonotonicMs() + limitMs);
  }
  ~DbCallsLimited() {
    if (db_ != nullptr) db_->BindCallDeadline(previous_);
  }
  DbCallsLimited(const DbCallsLimited&) = delete;
  DbCallsLimited& operator=(const DbCallsLimited&) = delete;

 private:
  vydb* db_;
  int64_t previous_ = 0;
};

void LogPageEnd(const char* what, vyhttp_request* request) {
  WriteServerLog(sstring::FromFormat("%s: %s", what, request->GetPath()).c_str(), 2);
}

// The operator's sign of a failing page (a database that refuses connections, say): its
// path and the error's first line, which cannot start a line of its own in the log.
void LogPageError(vyhttp_request* request, const char* error) {
  const std::string_view text(error);
  const std::string firstLine(text.substr(0, text.find_first_of("\r\n")));
  WriteServerLog(sstring::FromFormat("page error: %s: %s", request->GetPath(), firstLine.c_str()).c_str(), 2);
}

// An error text (ANSI) as the page's answer, in place of whatever output it had; false
// when the body cannot hold it. Error texts quote names and values in short excerpts only,
// so the page made of one is small whatever the page held.
bool AnswerError(vyhttp_request* request, std::string_view text) {
  vyhttp_buffer* body = request->GetBody();
  body->Reserve(0);
  const std::string utf8 = platform::AnsiToUtf8(EscapeErrorText(text));
  const size_t length = sizeof kByteOrderMark + utf8.size();
  if (length > INT32_MAX || body->Reserve(static_cast<int32_t>(length)) != 0) return false;
  body->Append(kByteOrderMark, sizeof kByteOrderMark);
  body->Append(utf8.data(), static_cast<int32_t>(utf8.size()));
  return true;
}

// Runs the page into the body: its output, or its error text with the call stack made safe
// for HTML (it may quote the request). False when the body cannot hold the error text.
bool RunPage(vyscript* engine, IScriptUnknown* module, vyhttp_request* request, const ServerSettings& settings,
             PageMemoryMeter* meter, bool head) {
  PageOutput output(request->GetBody(), head, meter);
  sobject<IScriptString> error(new IScriptStringImplEx);
  const int32_t timeoutSeconds = settings.pageTimeout;
  const int32_t limitMs = timeoutSeconds < INT32_MAX / 1000 ? timeoutSeconds * 1000 : INT32_MAX;
  int32_t result;
  {
    // The server's objects ask the page's bound too while it runs.
    page_memory::Checked checked(meter);
    HttpChecked httpChecked(meter);
    DbCallsLimited dbLimited(limitMs);
    result = engine->ExecuteMetered(module, &output, error.get(), limitMs, meter);
  }
  if (result == 2) {
    LogPageEnd("page time limit exceeded", request);
  } else if (result == 3) {
    LogPageEnd("page memory limit exceeded", request);
  } else if (result != 0) {
    LogPageError(request, TextOf(error.get()));
  }
  if (result == 0 || head) return true;
  return AnswerError(request, TextOf(error.get()));
}

// The session the request brings, within the page's bound; false, with the page's answer
// written, when the bound cannot hold it.
bool LoadSession(RequestContext& context, vyhttp_request* request, bool head) {
  const char* sessionId = request->GetCookies()->Get(kSessionCookie);
  if (sessionId == nullptr || *sessionId == 0) return true;
  try {
    context.LoadSession(sessionId);
    return true;
  } catch (IScriptObject* refused) {
    sobject<IScriptObject> held(refused);
    LogPageEnd("session not loaded, page memory limit exceeded", request);
    sobject<IScriptString> text(refused->ToString());
    if (!head) AnswerError(request, std::string(TextOf(text.get())) + "\nCallStack:\n");
    return false;
  }
}

// A change of the session that was not kept is no success: the error page takes the page's
// place. A session only read that could not be touched is logged and the answer stays.
bool KeepsSession(const RequestContext::Ending& ending, vyhttp_request* request) {
  if (ending.error == 0) return true;
  const sstring what =
      sstring::FromFormat("session not %s, %s", ending.saved ? "touched" : "saved", SessionErrorText(ending.error));
  LogPageEnd(what.c_str(), request);
  if (ending.saved) return true;
  request->GetBody()->Reserve(0);
  SendErrorPage(request, what.c_str());
  return false;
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

  const bool head = strcasecmp(request->GetMethod(), "head") == 0;
  RequestMeter meter(int64_t{settings->pageMemoryMiB} * 1024 * 1024);
  RequestContext context(GetSessionPath(), meter.get());
  bool fits = true;
  if (LoadSession(context, request, head)) fits = RunPage(engine, module.get(), request, *settings, meter.get(), head);
  module.Reset();
  if (!KeepsSession(context.End(), request)) return;
  if (!fits) {
    SendErrorPage(request, "not enough memory");
    return;
  }
  SetPageHeaders(request);
}

/*
 * Runs one request from parse to answer. PrepareJob parses it once and answers refusals and
 * redirects itself; otherwise the file handler chosen by the path's extension makes the page, and
 * FinishHandled builds the response and logs the visit. RunJob wraps this in Guarded, which turns
 * any throw into a trace and a dropped connection. On the network thread, MayAnswerQuickly first
 * looks at the raw request line, and TryQuickJob then tries the quick form. A request that
 * TryQuickJob cannot answer stays marked as parsed, so the worker's ExecuteJob skips the parse.
 */
#include "http/http_job.h"

#include <cstring>
#include <string_view>

#include "common/script_object.h"
#include "common/script_string_impl.h"
#include "http/refusal.h"
#include "http/request_parser.h"
#include "platform/trace.h"

const char* FileExtension(const char* filePath) {
  // Walks back from the end: "a/x.tar.gz" gives "gz", "a.b/c" stops at the "/" and gives "*", and
  // "page." gives the empty text.
  for (const char* p = filePath + std::strlen(filePath); p > filePath; --p) {
    char c = p[-1];
    if (c == '.') return p;
    if (c == '\\' || c == '/') break;
  }
  return "*";
}

namespace {

// Parses the request and answers what needs no handler; true when it goes on to its handler.
bool PrepareJob(CSocketRequest& request, const HttpHooks& hooks) {
  request.SetSecureCookies(hooks.secureCookies);
  // The flag is set by an earlier TryQuickJob that could not answer, so the worker goes straight
  // to the handler without a second parse.
  if (request.IsParsed()) return true;
  request.SetParsed();
  switch (ParseRequest(request, hooks)) {
    case ParseOutcome::kFailed:
      // Malformed, unless the server itself has no path converter.
      if (!WriteRefusal(request.Response(), hooks.converter != nullptr ? 400 : 500)) throw xexception(101);
      request.SetCloseAfter();
      return false;
    case ParseOutcome::kUnsupportedVersion:
      if (!WriteRefusal(request.Response(), 505)) throw xexception(101);
      request.SetCloseAfter();
      return false;
    case ParseOutcome::kRefused:
      // The parser has already set the refusal, so only the response remains to build.
      request.BuildResponse();
      return false;
    case ParseOutcome::kParsed:
      break;
  }
  // A redirect set while parsing is answered here, without a handler.
  if (request.GetStatus() == 301) {
    request.BuildResponse();
    return false;
  }
  return true;
}

void FinishHandled(CSocketRequest& request, const HttpHooks& hooks, const std::atomic<bool>* stopping) {
  // A client that reuses the connection after this answer would meet its close.
  if (stopping != nullptr && stopping->load(std::memory_order_relaxed)) {
    request.GetResponseHeaders()->Set("Connection", "close");
  }
  request.BuildResponse();
  if (hooks.log != nullptr) hooks.log(&request, 2, "visit");
}

// Whatever the job throws is traced and drops the request.
template <typename Job>
void Guarded(CSocketRequest& request, Job job) {
  try {
    job();
  } catch (IScriptObject* error) {
    sobject<IScriptObject> held(error);
    sobject<IScriptString> text(error->ToString());
    platform::Trace("====>Error on Execute HttpJob,desc:%s", TextOf(text.get()));
    request.SetDropConnection();
  } catch (...) {
    platform::TraceText("====>Unknown Error on Execute HttpJob!!!");
    request.SetDropConnection();
  }
}

}  // namespace

void ExecuteJob(CSocketRequest& request, const HttpHooks& hooks, const std::atomic<bool>* stopping) {
  if (!PrepareJob(request, hooks)) return;
  FileHandler handler = hooks.handlers.Find(FileExtension(request.GetFilePath()));
  if (handler == nullptr) {
    platform::TraceText("no accord filehandler.....................!!");
    request.SetDropConnection();
    return;
  }
  if (handler(&request) != 0) {
    platform::TraceText("FileHandler return false!!!!");
    request.SetDropConnection();
    return;
  }
  FinishHandled(request, hooks, stopping);
}

void RunJob(CSocketRequest& request, const HttpHooks& hooks, const std::atomic<bool>* stopping) {
  Guarded(request, [&] { ExecuteJob(request, hooks, stopping); });
}

bool MayAnswerQuickly(CSocketRequest& request, const HttpHooks& hooks) {
  CSocketBuffer& data = request.RequestData();
  // There is nothing to read yet, so the decision is left to the parse.
  if (data.GetLength() <= 0) return true;
  std::string_view line(data.GetData(), static_cast<size_t>(data.GetLength()));
  line = line.substr(0, line.find("\r\n"));
  const size_t space = line.find(' ');
  // Whatever the parse makes of a line like this is answered without a handler.
  if (space == std::string_view::npos) return true;
  // One pass over the URL for its end and its last folder separator.
  std::string_view url = line.substr(space + 1);
  size_t nameStart = 0;
  size_t end = 0;
  // For "GET /a/b.htm?x=1 HTTP/1.1" the URL stops at "?" (end 8), nameStart is 3, the name is
  // "b.htm" and the extension is "htm".
  for (; end < url.size() && url[end] != ' ' && url[end] != '?'; ++end) {
    if (url[end] == '/' || url[end] == '\\') nameStart = end + 1;
  }
  const std::string_view name = url.substr(nameStart, end - nameStart);
  const size_t dot = name.rfind('.');
  // With no dot in the name, FileExtension would also give "*".
  if (dot == std::string_view::npos) return hooks.handlers.FindQuick("*") != nullptr;
  char extension[CHandlerTable::kExtensionSize];
  const std::string_view text = name.substr(dot + 1);
  // The extension is too long to look up here, so TryQuickJob's parse decides.
  if (text.size() >= sizeof extension) return true;
  text.copy(extension, text.size());
  extension[text.size()] = 0;
  return hooks.handlers.FindQuick(extension) != nullptr;
}

bool TryQuickJob(CSocketRequest& request, const HttpHooks& hooks) {
  // This stays true when PrepareJob answered the request or a throw dropped it, because neither
  // case goes on to a worker.
  bool answered = true;
  Guarded(request, [&] {
    if (!PrepareJob(request, hooks)) return;
    FileHandler quick = hooks.handlers.FindQuick(FileExtension(request.GetFilePath()));
    if (quick == nullptr || quick(&request) != 0) {
      answered = false;
      return;
    }
    // No stopping flag is passed here, so a quick answer never adds "Connection: close".
    FinishHandled(request, hooks, nullptr);
  });
  return answered;
}

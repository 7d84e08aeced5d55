#include "http/http_job.h"

#include <cstring>

#include "common/script_object.h"
#include "common/script_string_impl.h"
#include "http/refusal.h"
#include "http/request_parser.h"
#include "platform/trace.h"

const char* FileExtension(const char* filePath) {
  for (const char* p = filePath + std::strlen(filePath); p > filePath; --p) {
    char c = p[-1];
    if (c == '.') return p;
    if (c == '\\' || c == '/') break;
  }
  return "*";
}

void ExecuteJob(CSocketRequest& request, const HttpHooks& hooks) {
  switch (ParseRequest(request, hooks)) {
    case ParseOutcome::kFailed:
      // Malformed, unless the server itself has no path converter.
      if (!WriteRefusal(request.Response(), hooks.converter != nullptr ? 400 : 500)) throw xexception(101);
      request.SetCloseAfter();
      return;
    case ParseOutcome::kRefused:
      request.BuildResponse();
      return;
    case ParseOutcome::kParsed:
      break;
  }
  const char* extension = FileExtension(request.GetFilePath());
  if (request.GetStatus() == 301) {
    request.BuildResponse();
    return;
  }
  FileHandler handler = hooks.handlers.Find(extension);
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
  request.BuildResponse();
  if (hooks.log != nullptr) hooks.log(&request, 2, "visit");
}

void RunJob(CSocketRequest& request, const HttpHooks& hooks) {
  try {
    ExecuteJob(request, hooks);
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

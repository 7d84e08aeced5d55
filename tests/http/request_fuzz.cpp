// libFuzzer target: any bytes as one framed request, parsed, handled and answered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/http_job.h"
#include "http/socket_request.h"

namespace {

int32_t Convert(vyhttp_request* request, const char* path, char* filePath) {
  std::string(path).copy(filePath, kVyhttpFilePathSize - 1);
  // Some paths are refused or redirected, so those roads are taken too.
  if (path[0] != 0 && path[1] == 'r') {
    request->SetStatus(301);
    request->GetResponseHeaders()->Set("Location", path);
  }
  return path[0] != 0 && path[1] == 'x' ? 1 : 0;
}

// Echoes what it read into the response, as a page would.
int32_t Echo(vyhttp_request* request) {
  vyhttp_key_value* stores[] = {request->GetHeaders(), request->GetQueryParams(), request->GetFormParams(),
                                request->GetCookies()};
  for (vyhttp_key_value* store : stores) {
    for (int32_t i = 0; i < store->GetCount(); ++i) {
      request->GetResponseHeaders()->Set(store->GetKey(i), store->GetValue(i));
      request->SetCookie(store->GetValue(i), store->GetKey(i));
    }
  }
  request->GetBody()->AppendFormat("%s %s %s", request->GetMethod(), request->GetUrl(), request->GetPath());
  return 0;
}

void Log(vyhttp_request*, int32_t, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HttpHooks* hooks = [] {
    auto* h = new HttpHooks;
    h->converter = Convert;
    h->log = Log;
    h->handlers.Add("*", Echo);
    return h;
  }();
  CSocketRequest request;
  request.RequestData().Append(data, static_cast<int32_t>(size));
  RunJob(request, *hooks);
  return 0;
}

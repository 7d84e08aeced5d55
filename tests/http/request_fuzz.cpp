// libFuzzer target: any bytes framed as a stream of requests, which must frame alike
// whole, in random pieces and byte by byte; then as one framed request, and each request
// framed, parsed, handled and answered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "http/http_job.h"
#include "http/request_framing.h"
#include "http/socket_request.h"
#include "tests/http/frame_stream.h"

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

using http_test::FramedStream;

FramedStream FrameStream(const uint8_t* data, size_t size, const std::vector<size_t>& pieces) {
  HttpLimits limits;
  limits.maxHeaderBytes = 8192;
  limits.maxBodyBytes = 256 * 1024;
  return http_test::FrameStream(reinterpret_cast<const char*>(data), size, pieces, limits);
}

void CheckFraming(const uint8_t* data, size_t size) {
  const FramedStream whole = FrameStream(data, size, {size > 0 ? size : 1});
  std::vector<size_t> random;
  uint32_t state = 2166136261u;
  for (size_t i = 0; i < size; i += 97) state = (state ^ data[i]) * 16777619u;
  for (size_t total = 0; total < size;) {
    state = state * 1103515245u + 12345u;
    size_t n = 1 + (state >> 8) % 4096;
    random.push_back(n);
    total += n;
  }
  if (random.empty()) random.push_back(1);
  if (!(FrameStream(data, size, random) == whole) || !(FrameStream(data, size, {1}) == whole)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HttpHooks* hooks = [] {
    auto* h = new HttpHooks;
    h->converter = Convert;
    h->log = Log;
    h->handlers.Add("*", Echo);
    return h;
  }();
  CheckFraming(data, size);
  CSocketRequest request;
  request.RequestData().Append(data, static_cast<int32_t>(size));
  RunJob(request, *hooks);
  return 0;
}

/*
 * Sets up a temporary server root, then feeds raw HTTP text through the server's own job code in
 * this process and collects the result as an Answer. SetUp must run first: it loads the config and
 * puts the script engine and VyBase into Roots(), which TearDown clears. Run wires the resolver
 * through a recorder, then copies status, headers, body and the sent bytes out of the request.
 */
#include "tests/server/server_fixture.h"

#include <unistd.h>

#include "http/http_job.h"
#include "http/socket_request.h"
#include "server/script_objects.h"
#include "server/server_start.h"
#include "server/url_resolver.h"
#include "tests/server/library_roots.h"
#include "tests/support/engine_host.h"

namespace server_test {

namespace {

// Shared by every Run. It is reset to -1 before each request, so a resolved of -1 means the
// resolver was never reached.
int32_t g_resolved = -1;

// Installed as the resolver hook. It forwards to ResolveUrl unchanged and keeps its return value
// for Run to report.
int32_t RecordResolve(vyhttp_request* request, const char* path, char* filePath) {
  g_resolved = ResolveUrl(request, path, filePath);
  return g_resolved;
}

}  // namespace

void PageServer::SetUp() {
  // Every path lives under the test's own root, so each test gets separate session and page
  // folders.
  root_.WriteConfig("config { server { sessionpath:" + (root_ / "sessions") + " } vd { path:" + (root_ / "www") +
                    " files { 1:vyh } } }");
  ASSERT_TRUE(root_.Load());
  // If Load fails, ASSERT_TRUE returns from SetUp before the roots are filled.
  Roots().script = enginehost::Engine();
  Roots().base = BaseRoot();
  RegisterScriptObjects(Roots().script);
}

void PageServer::TearDown() {
  // Unregisters while the engine pointer is still set, then clears both roots.
  UnregisterScriptObjects(Roots().script);
  Roots().script = nullptr;
  Roots().base = nullptr;
}

namespace {

Answer Run(const std::string& raw, bool tryQuick) {
  HttpHooks hooks;
  hooks.converter = RecordResolve;
  // "*" catches any extension not named below; aspx and vyh go to the script handler.
  hooks.handlers.Add("*", HandleStaticRequest);
  hooks.handlers.Add("aspx", HandleScriptRequest);
  hooks.handlers.Add("vyh", HandleScriptRequest);
  hooks.handlers.SetQuick("*", HandleStaticRequestQuick);
  CSocketRequest request;
  request.RequestData().Append(raw.data(), static_cast<int32_t>(raw.size()));
  g_resolved = -1;
  Answer answer;
  // TryQuickJob is tried only when tryQuick is set. When it declines, the request goes on to
  // ExecuteJob, so each request runs one path.
  answer.quick = tryQuick && TryQuickJob(request, hooks);
  if (!answer.quick) ExecuteJob(request, hooks);

  answer.resolved = g_resolved;
  answer.filePath = request.GetFilePath();
  answer.appName = request.GetAppName();
  answer.status = request.GetStatus();
  vyhttp_key_value* headers = request.GetResponseHeaders();
  // A key that appears twice keeps its last value.
  for (int32_t i = 0; i < headers->GetCount(); ++i) answer.headers[headers->GetKey(i)] = headers->GetValue(i);
  vyhttp_buffer* body = request.GetBody();
  if (body->GetLength() > 0) answer.body.assign(body->GetData(), static_cast<size_t>(body->GetLength()));
  if (request.Response().GetLength() > 0) {
    answer.bytes.assign(request.Response().GetData(), static_cast<size_t>(request.Response().GetLength()));
  }
  // A file's bytes follow the body's, read from the file as the sender reads them.
  if (vyhttp_file* file = request.BodyFile()) {
    // pread from offset 0 leaves the descriptor's position alone. A failed or empty read appends
    // nothing.
    std::string bytes(static_cast<size_t>(request.BodyFileLength()), '\0');
    const ssize_t n = pread(file->GetDescriptor(), bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    answer.body += bytes;
    answer.bytes += bytes;
  }
  answer.dropped = request.IsDropped();
  return answer;
}

std::string RawRequest(const std::string& target, const std::string& method, const std::string& headerLines) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headerLines + "\r\n";
}

}  // namespace

Answer Request(const std::string& target, const std::string& method, const std::string& headerLines,
               const std::string& requestBody) {
  return Run(RawRequest(target, method, headerLines) + requestBody, false);
}

Answer QuickRequest(const std::string& target, const std::string& method, const std::string& headerLines) {
  return Run(RawRequest(target, method, headerLines), true);
}

}  // namespace server_test

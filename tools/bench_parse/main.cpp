// vy_bench_parse: the CPU time the request parser takes over large hostile inputs: a form
// body of bare "&", form pairs with keys in ascending and in descending order, and one long
// cookie header.
//   vy_bench_parse [form-bytes] [cookie-bytes]    (default 16 MiB and 64 KiB)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/http_hooks.h"
#include "http/request_parser.h"
#include "http/socket_request.h"

namespace {

int32_t AcceptPath(vyhttp_request*, const char*, char* filePath) {
  filePath[0] = '/';
  return 0;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string FormRequest(const std::string& body) {
  return "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string CookieRequest(const std::string& cookies) {
  return "GET /page HTTP/1.1\r\nHost: x\r\nCookie: " + cookies + "\r\n\r\n";
}

// "k<n>=v&" pairs up to the size; every key has the same width, so byte order is number order.
std::string FormPairs(size_t size, bool ascending, size_t* pairs) {
  const size_t width = 8;
  const size_t count = size / (width + 4);
  std::string body;
  body.reserve(size);
  char key[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "k%0*zu=v&", static_cast<int>(width), ascending ? i : count - 1 - i);
    body += key;
  }
  *pairs = count;
  return body;
}

std::string CookiePairs(size_t size, size_t* pairs) {
  std::string text;
  char pair[32];
  size_t count = 0;
  for (;;) {
    int n = std::snprintf(pair, sizeof pair, "c%06zu=v; ", count);
    if (text.size() + static_cast<size_t>(n) > size) break;
    text += pair;
    ++count;
  }
  // Clients separate pairs; a separator at the end would add a cookie with no name.
  if (count > 0) text.resize(text.size() - 2);
  *pairs = count;
  return text;
}

enum class Store { kForm, kCookies };

// Parses the request and prints its CPU time; false when the parse fails or finds
// another number of entries than expected.
bool Measure(const char* name, size_t inputBytes, const std::string& raw, Store store, size_t expected) {
  CSocketRequest request;
  request.RequestData().Append(raw.data(), static_cast<int32_t>(raw.size()));
  HttpHooks hooks;
  hooks.converter = AcceptPath;
  const double start = CpuSeconds();
  const ParseOutcome outcome = ParseRequest(request, hooks);
  CHttpKeyValue& entries = store == Store::kForm ? request.FormParams() : request.Cookies();
  const size_t found = static_cast<size_t>(entries.GetCount());
  const double seconds = CpuSeconds() - start;
  std::printf("%-22s %10zu bytes %9zu entries %9.3f s CPU\n", name, inputBytes, found, seconds);
  if (outcome != ParseOutcome::kParsed || found != expected) {
    std::fprintf(stderr, "vy_bench_parse: %s parsed %zu entries, expected %zu\n", name, found, expected);
    return false;
  }
  return true;
}

size_t SizeArgument(int argc, char** argv, int index, size_t fallback) {
  if (argc <= index) return fallback;
  char* end = nullptr;
  unsigned long long value = std::strtoull(argv[index], &end, 10);
  if (end == argv[index] || *end != 0 || value == 0) {
    std::fprintf(stderr, "usage: vy_bench_parse [form-bytes] [cookie-bytes]\n");
    std::exit(2);
  }
  return static_cast<size_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t formBytes = SizeArgument(argc, argv, 1, 16u << 20);
  const size_t cookieBytes = SizeArgument(argc, argv, 2, 64u << 10);
  bool ok = true;
  ok &= Measure("form \"&\"", formBytes, FormRequest(std::string(formBytes, '&')), Store::kForm, 0);
  size_t pairs = 0;
  std::string ascending = FormPairs(formBytes, true, &pairs);
  ok &= Measure("form pairs ascending", ascending.size(), FormRequest(ascending), Store::kForm, pairs);
  std::string descending = FormPairs(formBytes, false, &pairs);
  ok &= Measure("form pairs descending", descending.size(), FormRequest(descending), Store::kForm, pairs);
  std::string cookies = CookiePairs(cookieBytes, &pairs);
  ok &= Measure("cookie pairs", cookies.size(), CookieRequest(cookies), Store::kCookies, pairs);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("vy_bench_parse: cannot write the figures");
    return 2;
  }
  return ok ? 0 : 1;
}

/*
 * Maps an HTTP status code to its status-line reason phrase by a binary search over a table sorted
 * by code. Codes the table lacks give "StatusCodeError".
 */
#include "http/status_text.h"

#include <algorithm>
#include <iterator>

namespace {

struct StatusEntry {
  int32_t code;
  const char* reason;
};

// Sorted by code.
constexpr StatusEntry kStatusTable[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non - Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request URI Too Long"},
    {416, "Requested Range Not Satisfiable"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};
// Pins the entry count, so adding or removing an entry without updating this number stops the
// build.
static_assert(std::size(kStatusTable) == 37);

}  // namespace

const char* StatusText(int32_t code) {
  // lower_bound relies on the sort order and finds the first entry whose code is not below the one
  // asked; for example, 306 lands on 307.
  auto it = std::lower_bound(std::begin(kStatusTable), std::end(kStatusTable), code,
                             [](const StatusEntry& entry, int32_t c) { return entry.code < c; });
  // Running past the end (600) or landing on a larger code (306 reaching 307) means the code is
  // not listed.
  if (it == std::end(kStatusTable) || it->code != code) return "StatusCodeError";
  return it->reason;
}

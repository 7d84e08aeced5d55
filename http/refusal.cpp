#include "http/refusal.h"

#include <cstdio>

#include "http/status_text.h"

bool WriteRefusal(CSocketBuffer& response, int32_t status) {
  // Not in the status table, which handlers' codes go through.
  const char* reason = status == 431 ? "Request Header Fields Too Large" : StatusText(status);
  char text[160];
  int n = std::snprintf(text, sizeof text, "HTTP/1.1 %d %s\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
                        static_cast<int>(status), reason);
  return n > 0 && static_cast<size_t>(n) < sizeof text && response.AppendBytes(text, n);
}

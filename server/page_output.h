// A page's output on its way into its answer: converted to UTF-8 piece by piece as the run
// hands it over, after the byte-order mark, straight into the response body, whose room is
// asked of the page's memory bound before it grows. The page's text never lies whole in two
// forms at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/contracts/script_output.h"
#include "common/contracts/vyhttp.h"
#include "common/page_memory.h"
#include "platform/codepage.h"

class PageOutput final : public IScriptOutput {
 public:
  // Nothing of the text goes into the body of a HEAD request. meter: the page's bound, or null.
  PageOutput(vyhttp_buffer* body, bool head, PageMemoryMeter* meter);
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;

  void Begin(size_t length) override;
  void Write(const char* bytes, size_t length) override;
  void End() override;

 private:
  static void Put(void* self, const char* bytes, size_t length);
  // Room in the body for length more bytes now, and for what is still to come.
  void MakeRoom(size_t length);

  vyhttp_buffer* body_;
  bool head_;
  PageMemoryMeter* meter_;
  platform::AnsiToUtf8Pieces utf8_;
  int64_t reserved_ = 0;  // the body's room as last reserved
  size_t left_ = 0;       // bytes of the page's text not yet written
};

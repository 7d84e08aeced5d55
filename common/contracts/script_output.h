// Where a page's output goes when its run ends, when the host takes it piece by piece: the
// text is handed over in order and each piece let go once taken, so that the output never
// lies whole in two forms at once.
#pragma once

#include <cstddef>

#include "common/visibility.h"

class VY_SHARED IScriptOutput {
 public:
  // The whole text's length in bytes, before the first piece.
  virtual void Begin(size_t length) = 0;
  // The next bytes of the text. May throw the page's "out of memory".
  virtual void Write(const char* bytes, size_t length) = 0;
  // After the last piece.
  virtual void End() = 0;

 protected:
  ~IScriptOutput() = default;
};

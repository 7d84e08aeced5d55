// The studio's "log" script object: the page template and every page the local
// server runs write their lines into one queue that the output pane drains.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/xcs.h"

class Script_Log : public IScriptObjectImpl {
 public:
  Script_Log() = default;
  ~Script_Log() override = default;

  const char* GetTypeName() override { return "Log"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  // Appends one line per text, all of them before any other call's lines.
  void Append(const char* prefix, const std::vector<sstring>& texts);
  // Every queued line, oldest first; the queue is empty afterwards.
  std::vector<sstring> Drain();

 private:
  xcs lock_;
  std::deque<sstring> queue_;
};

// The engine root that hosts reach through get_vyscript: registration, compiling,
// running, and the saving and loading of compiled pages.
#pragma once

#include <cstdint>

#include "common/script_object.h"
#include "common/visibility.h"
#include "common/contracts/script_engine.h"
#include "common/contracts/script_output.h"
#include "common/page_memory.h"
#include "common/run_stop.h"

// Operations are called by position; their order is fixed.
class VY_SHARED vyscript {
 public:
  // Gives back object; a second object under a name releases the first.
  virtual IScriptObject* RegisterObject(const char* name, IScriptObject* object) = 0;
  virtual void RegisterFunction(const char* name, NativeFunction function) = 0;
  // 0 when the module ran to its end (a halt included), 1 on an error with its text
  // in error. The caller keeps module alive for the call.
  virtual int32_t Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) = 0;
  // A module handle with count 0, or null with the compile error's text in error.
  virtual IScriptUnknown* Compile(IScriptString* source, IScriptString* error) = 0;
  // A module handle with count 0, or null when the bytes are no sound compiled page.
  virtual IScriptUnknown* LoadModule(const uint8_t* bytes, int32_t length) = 0;
  // Bytes written, or needed when buffer is null; 0 on a failure.
  virtual int32_t SaveModule(IScriptUnknown* module, uint8_t* buffer, int32_t capacity) = 0;
  // Execute with a time limit (milliseconds, 0 for none): a run still going at the limit
  // fails with "page time limit exceeded" at its next loop turn or call. 2 when it did,
  // with that error's text in error. And with a memory bound (bytes, 0 for none) on its
  // output and the values it makes: past it the run fails with "out of memory", 3.
  // Otherwise as Execute.
  virtual int32_t ExecuteLimited(IScriptUnknown* module, IScriptString* output, IScriptString* error,
                                 int32_t limitMs, int64_t memoryBytes) = 0;
  // ExecuteLimited on a meter the host bound for the whole request (null for no bound), so
  // that what the host does around the run counts against the same bound; the output goes to
  // output piece by piece when the run ends (a halt included), and is part of the run: past
  // the bound there, the run fails.
  virtual int32_t ExecuteMetered(IScriptUnknown* module, IScriptOutput* output, IScriptString* error,
                                 int32_t limitMs, PageMemoryMeter* meter) = 0;
  // What a host's own native loops poll to stop for the engine's runs (common/run_stop.h).
  virtual RunStopLink GetRunStopLink() = 0;

 protected:
  // The root is a static object of the library; hosts never free it.
  virtual ~vyscript() = default;
};

using GetVyscriptFunction = vyscript* (*)();
VY_EXPORT vyscript* get_vyscript();

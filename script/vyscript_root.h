// The engine root: the sibling libraries it loaded, their roots and the registry that
// every compilation and run reads.
#pragma once

#include "common/xmodule.h"
#include "common/contracts/vyscript.h"
#include "script/runtime/library_roots.h"
#include "script/runtime/page_memory_bound.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/registry.h"

class vyscriptImpl final : public vyscript {
 public:
  // Loads the sibling libraries beside the library holding anchor, then fills the
  // registry with the natives and the predefined objects.
  explicit vyscriptImpl(const void* anchor);
  vyscriptImpl(const vyscriptImpl&) = delete;
  vyscriptImpl& operator=(const vyscriptImpl&) = delete;
  ~vyscriptImpl() override;

  IScriptObject* RegisterObject(const char* name, IScriptObject* object) override;
  void RegisterFunction(const char* name, NativeFunction function) override;
  int32_t Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) override;
  IScriptUnknown* Compile(IScriptString* source, IScriptString* error) override;
  IScriptUnknown* LoadModule(const uint8_t* bytes, int32_t length) override;
  int32_t SaveModule(IScriptUnknown* module, uint8_t* buffer, int32_t capacity) override;
  int32_t ExecuteLimited(IScriptUnknown* module, IScriptString* output, IScriptString* error,
                         int32_t limitMs, int64_t memoryBytes) override;
  int32_t ExecuteMetered(IScriptUnknown* module, IScriptOutput* output, IScriptString* error, int32_t limitMs,
                         PageMemoryMeter* meter) override;
  RunStopLink GetRunStopLink() override { return RunTimeLimit::StopLink(); }

 private:
  int32_t RunInContext(IScriptUnknown* module, IScriptString* output, IScriptOutput* pieces, IScriptString* error);
  // The run's result with the limit that ended it: 2 for time, 3 for memory.
  static int32_t LimitResult(int32_t result, const RunTimeLimit& limit, const PageMemoryBound& bound);

  XModule baseLibrary_;
  XModule encryptLibrary_;
  XModule dbLibrary_;
  // Counts what pages make with the engine's own values; null without the library.
  vybase* base_ = nullptr;
  ScriptRegistry registry_;
};

// The tests' host of the engine: libvyscript.so loaded by path, as hosts load it by
// name, and the round trips of compiling, running, saving and loading through its root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/xmodule.h"
#include "common/contracts/vyscript.h"

namespace enginehost {

using Module = sobject<IScriptUnknown>;

struct RunResult {
  int32_t result = -1;
  std::string output;  // the engine's bytes (code page 936)
  std::string error;
};

// One loaded copy of the library; closing it unloads the library and its siblings.
class EngineLibrary {
 public:
  explicit EngineLibrary(const std::string& path);
  ~EngineLibrary() { Close(); }
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  vyscript* root() const { return root_; }
  void Close();

 private:
  XModule library_;
  vyscript* root_ = nullptr;
};

// The build's libvyscript.so beside libvybase.so, loaded once and kept, as hosts do.
vyscript* Engine();
// Another copy of the library, kept loaded for the rest of the process.
vyscript* KeepLoaded(const std::string& path);

// Null with the error text when the page does not compile.
Module Compile(vyscript* engine, const std::string& source, std::string* error = nullptr);
RunResult RunModule(vyscript* engine, IScriptUnknown* module);
// Compiles and runs; a compile failure gives result 1 with the compile error.
RunResult CompileAndRun(vyscript* engine, const std::string& source);
std::vector<uint8_t> Save(vyscript* engine, IScriptUnknown* module);
Module Load(vyscript* engine, const std::vector<uint8_t>& image);

}  // namespace enginehost

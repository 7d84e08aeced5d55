// The tests' host of the engine.
#include "tests/support/engine_host.h"

#include <gtest/gtest.h>

#include "common/script_string_impl.h"

namespace enginehost {
namespace {

using Text = sobject<IScriptString>;

// Each buffer is a fresh IScriptStringImplEx held by sobject, passed to the engine as its
// interface pointer.
Text NewText(const std::string& text = "") {
  Text s(new IScriptStringImplEx);
  s->Assign(text.c_str());
  return s;
}

}  // namespace

EngineLibrary::EngineLibrary(const std::string& path) {
  // EXPECT records a failure without leaving the constructor, so the root is still looked up.
  EXPECT_TRUE(library_.Load(path.c_str(), nullptr)) << path;
  root_ = library_.GetRoot<vyscript>("get_vyscript");
  EXPECT_NE(root_, nullptr);
}

void EngineLibrary::Close() {
  // root_ points into the library, so it is cleared before the library is unloaded.
  root_ = nullptr;
  FreeModule(library_);
}

vyscript* KeepLoaded(const std::string& path) {
  // Never unloaded: the libraries keep their trace state for the life of the process.
  static auto* kept = new std::vector<EngineLibrary*>;
  kept->push_back(new EngineLibrary(path));
  return kept->back()->root();
}

vyscript* Engine() {
  // A function-local static: loaded on the first call only, and initialised once even when called
  // from several threads.
  static vyscript* engine = KeepLoaded(VYSCRIPT_LIBRARY_PATH);
  return engine;
}

Module Compile(vyscript* engine, const std::string& source, std::string* error) {
  Text text = NewText(source);
  Text errorText = NewText();
  Module module(engine->Compile(text.get(), errorText.get()));
  // Filled whether or not the compile succeeded.
  if (error != nullptr) *error = TextOf(errorText.get());
  return module;
}

RunResult RunModule(vyscript* engine, IScriptUnknown* module) {
  Text output = NewText();
  Text error = NewText();
  RunResult run;
  run.result = engine->Execute(module, output.get(), error.get());
  run.output = TextOf(output.get());
  run.error = TextOf(error.get());
  return run;
}

RunResult CompileAndRun(vyscript* engine, const std::string& source) {
  RunResult run;
  Module module = Compile(engine, source, &run.error);
  if (!module) {
    run.result = 1;
    return run;
  }
  return RunModule(engine, module.get());
}

std::vector<uint8_t> Save(vyscript* engine, IScriptUnknown* module) {
  // The first call, with no buffer, asks for the size; a size of 0 or below gives an empty image
  // without a second call.
  const int32_t size = engine->SaveModule(module, nullptr, 0);
  std::vector<uint8_t> image(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0) {
    // The second call must write exactly the size the first one gave.
    EXPECT_EQ(engine->SaveModule(module, image.data(), size), size);
  }
  return image;
}

Module Load(vyscript* engine, const std::vector<uint8_t>& image) {
  return Module(engine->LoadModule(image.data(), static_cast<int32_t>(image.size())));
}

}  // namespace enginehost

// vyrun: the engine's command-line front door. It loads libvyscript.so by name from
// its own folder like any host, compiles a page (or loads a compiled one), runs it
// and prints its output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/contracts/vyscript.h"
#include "common/counted.h"
#include "common/page_source.h"
#include "common/script_string_impl.h"
#include "common/xmodule.h"
#include "platform/codepage.h"
#include "tools/class_libraries.h"
#include "tools/vyrun/options.h"
#include "tools/vyrun/page_files.h"

namespace {

enum ExitStatus { kSuccess = 0, kPageFailed = 1, kCannotRun = 2 };

using StringHolder = sobject<IScriptString>;

// False when the bytes did not all reach the stream's file (a full disk, a closed
// descriptor, a pipe nobody reads).
bool WriteAll(FILE* stream, const std::string& bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  return std::fflush(stream) == 0 && written;
}

// Engine texts are code page 936; the terminal speaks UTF-8.
bool WriteText(FILE* stream, IScriptString* text) { return WriteAll(stream, platform::AnsiToUtf8(TextOf(text))); }

// Error texts end a line on the terminal.
void WriteError(IScriptString* text) {
  const std::string utf8 = platform::AnsiToUtf8(TextOf(text));
  std::fputs(utf8.c_str(), stderr);
  if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
}

// Empty texts read as "" rather than null, as the engine's own strings do.
StringHolder NewText(const char* text = "") {
  StringHolder s(new IScriptStringImplEx);
  s->Assign(text);
  return s;
}

// Hosts hold the root and never free it, so the library stays loaded to the end.
XModule& EngineLibrary() {
  static XModule* const library = new XModule;
  return *library;
}

vyscript* LoadEngine() {
  return EngineLibrary().LoadRoot<vyscript>("vyscript.dll", "get_vyscript",
                                            reinterpret_cast<const void*>(&LoadEngine));
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vyrun: %s\n", message.c_str());
  return status;
}

int FailToWrite() { return Fail(kCannotRun, std::string("cannot write the output: ") + std::strerror(errno)); }

bool SaveImage(vyscript* engine, IScriptUnknown* module, const std::string& path) {
  const int32_t size = engine->SaveModule(module, nullptr, 0);
  if (size <= 0) return false;
  // Written where the file's bytes are taken from: a large page's image is held once.
  std::string image(static_cast<size_t>(size), '\0');
  if (engine->SaveModule(module, reinterpret_cast<uint8_t*>(image.data()), size) != size) return false;
  return WriteFileReplacing(path, image);
}

// A module with one reference held, or empty after reporting why.
sobject<IScriptUnknown> PrepareModule(vyscript* engine, const RunOptions& options, int* status) {
  if (IsTooLargeForAPage(options.page)) {
    *status = Fail(kCannotRun, options.page + " is too large for a page");
    return {};
  }
  std::string bytes;
  if (!ReadWholeFile(options.page, &bytes)) {
    *status = Fail(kCannotRun, "cannot read " + options.page);
    return {};
  }
  if (options.fromImage) {
    sobject<IScriptUnknown> module(engine->LoadModule(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      static_cast<int32_t>(bytes.size())));
    if (!module) *status = Fail(kPageFailed, options.page + " is not a sound compiled page");
    return module;
  }
  // Read as the server reads a page, whatever its encoding.
  std::string text = DecodePageSource(bytes);
  std::string().swap(bytes);
  // Errors name the page as it was given.
  const PageSourceMap map(platform::Utf8ToAnsi(options.page), text);
  // Refused as the compiler refuses a byte it cannot take, not cut short at it.
  if (const std::string zeroByte = ZeroByteError(text); !zeroByte.empty()) {
    WriteError(NewText(map.Place(zeroByte, text).c_str()).get());
    *status = kPageFailed;
    return {};
  }
  // The page's text is held once while it compiles, and not at all once compiled.
  StringHolder source = NewText(text.c_str());
  std::string().swap(text);
  StringHolder error = NewText();
  sobject<IScriptUnknown> module(engine->Compile(source.get(), error.get()));
  source = StringHolder();
  if (!module) {
    if (*TextOf(error.get()) == '\0') {
      *status = Fail(kPageFailed, "cannot compile " + options.page);
    } else {
      WriteError(NewText(map.Place(TextOf(error.get()), {}).c_str()).get());
      *status = kPageFailed;
    }
    return module;
  }
  if (options.save && !SaveImage(engine, module.get(), ImagePathFor(options.page))) {
    *status = Fail(kCannotRun, "cannot save " + ImagePathFor(options.page));
    return {};
  }
  return module;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  std::string problem;
  if (!ParseRunOptions(argc, argv, &options, &problem)) {
    std::fprintf(stderr, "vyrun: %s\n%s", problem.c_str(), RunUsage());
    return kCannotRun;
  }
  // A reader that goes away is a failed write to report, not a signal that ends us silently.
  std::signal(SIGPIPE, SIG_IGN);
  if (options.help) return WriteAll(stdout, RunUsage()) ? kSuccess : FailToWrite();
  // The engine reads it as each run starts.
  if (options.plainTree) setenv("VY_PLAIN_TREE", "1", 1);
  vyscript* engine = LoadEngine();
  if (engine == nullptr) return Fail(kCannotRun, "cannot load libvyscript.so");
  // The engine goes on without its class libraries: without VyBase hardly a page runs, so it
  // counts as part of the engine; without VyDB only pages reaching a database fail.
  const void* engineAnchor = EngineLibrary().Export("get_vyscript");
  if (const std::string problem = ClassLibraryProblem(kBaseLibrary, engineAnchor); !problem.empty()) {
    return Fail(kCannotRun, problem);
  }
  if (const std::string problem = ClassLibraryProblem(kDbLibrary, engineAnchor); !problem.empty()) {
    std::fprintf(stderr, "vyrun: warning: %s\n", problem.c_str());
  }

  int status = kSuccess;
  sobject<IScriptUnknown> module = PrepareModule(engine, options, &status);
  if (!module) return status;

  StringHolder output = NewText();
  StringHolder error = NewText();
  const int32_t result = engine->Execute(module.get(), output.get(), error.get());
  if (!WriteText(stdout, output.get())) return FailToWrite();
  if (result != 0) {
    WriteError(error.get());
    return kPageFailed;
  }
  return kSuccess;
}

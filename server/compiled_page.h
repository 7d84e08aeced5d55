// Compiled pages: a page source expanded and compiled, and the ".vyhc" file beside it that
// keeps the compiled module between runs of the server.
#pragma once

#include <string>

#include "common/contracts/vyhttp.h"
#include "common/contracts/vyscript.h"
#include "common/counted.h"
#include "server/page_inputs.h"

class CVyApp;

using PageModule = sobject<IScriptUnknown>;

// The source's path with its extension replaced by "vyhc".
std::string CompiledPathOf(const std::string& sourcePath);
// A page source with its includes expanded, and every file that went into it.
struct ExpandedPage {
  bool expanded = false;
  // The expanded text, or the expansion's error message.
  std::string text;
  PageInputs inputs;
};

ExpandedPage ExpandPage(const CVyApp& app, const std::string& sourcePath);
// An empty holder after the error page with the expansion's or the compiler's message.
PageModule CompilePage(vyscript* engine, vyhttp_request* request, const ExpandedPage& page);
// An empty holder when the file cannot be read or the engine refuses its bytes.
PageModule LoadCompiledPage(vyscript* engine, const std::string& compiledPath);
// Replaces the compiled file as a whole, so that pages compiled at the same moment on two
// threads leave one valid file, with that modification time (nanoseconds since 1970); false,
// with no file left behind, when it cannot be written.
bool SaveCompiledPage(vyscript* engine, IScriptUnknown* module, const std::string& compiledPath, int64_t modified);

// Compiled pages: a page source expanded and compiled, and the ".vyhc" file beside it that
// keeps the compiled module between runs of the server.
#pragma once

#include <optional>
#include <string>

#include "common/contracts/vyhttp.h"
#include "common/contracts/vyscript.h"
#include "common/counted.h"
#include "common/page_source.h"
#include "server/page_inputs.h"

class CVyApp;

using PageModule = sobject<IScriptUnknown>;

// The source's path with its extension replaced by "vyhc".
std::string CompiledPathOf(const std::string& sourcePath);
// Another source of the page at the path: a regular file named as the path with "vyh" or
// "aspx" in any letter case as its extension, which shares the path's compiled file (the
// lower-case ones first). Empty when there is none.
std::string SourceSharingCompiledPage(const std::string& sourcePath);
// A page source with its includes expanded, and every file that went into it as it was read.
struct ExpandedPage {
  bool expanded = false;
  // The expanded text, or the expansion's error message.
  std::string text;
  PageFiles inputs;
  // Which file each byte of the expanded text came from, to name a compile error's file.
  PageSourceMap map;
};

ExpandedPage ExpandPage(const CVyApp& app, const std::string& sourcePath);
// An empty holder after the error page with the expansion's or the compiler's message.
PageModule CompilePage(vyscript* engine, vyhttp_request* request, const ExpandedPage& page);

enum class CompiledLoad {
  kLoaded,
  kMissing,  // no file at the path
  kOther,    // a file of another time than the one asked
  kRefused,  // not a regular file, unreadable, or bytes the engine refuses
};
// The module of the compiled file at the path (the file system's form), when its time is the
// one asked (any time when none is), and that file's identity. Time and bytes come from one
// open descriptor, so a file renamed over the path meanwhile is never loaded in place of the
// one checked.
CompiledLoad LoadCompiledPage(vyscript* engine, const std::string& compiledDiskPath, std::optional<int64_t> modified,
                              PageModule* module, FileIdentity* identity);
// Replaces the compiled file (the file system's path) as a whole, so that pages compiled at
// the same moment on two threads leave one valid file, with that modification time
// (nanoseconds since 1970); false, with no file left behind, when it cannot be written.
bool SaveCompiledPage(vyscript* engine, IScriptUnknown* module, const std::string& compiledDiskPath, int64_t modified);

// Tests only: called between the check of a compiled file's time and the read of its bytes.
extern void (*g_compiledPageChecked)(const std::string& compiledDiskPath);

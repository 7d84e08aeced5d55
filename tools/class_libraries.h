// The libraries an engine loads by name beside it, and what pages lack without each: the
// engine goes on silently without them, so its hosts name a missing one at their start.
#pragma once

#include <string>

#include "platform/library.h"

struct ClassLibrary {
  const char* windowsName;
  const char* exportName;
  const char* lacking;
};

inline constexpr ClassLibrary kScriptLibrary = {"vyscript.dll", "get_vyscript",
                                                "pages cannot run (each gets the error page)"};
inline constexpr ClassLibrary kBaseLibrary = {"vybase.dll", "get_vybase",
                                              "pages have no string, array, map, node, date or time objects"};
inline constexpr ClassLibrary kDbLibrary = {"vydb.dll", "get_vydb",
                                            "pages cannot reach a database (no connection or statement objects)"};

// Empty when the library loads beside the module holding anchor (or from the search path)
// and has its root; else "cannot load libvydb.so (<reason>): <what pages lack>".
inline std::string ClassLibraryProblem(const ClassLibrary& library, const void* anchor) {
  const std::string reason = platform::LibraryLoadProblem(library.windowsName, library.exportName, anchor);
  if (reason.empty()) return reason;
  return "cannot load " + platform::SharedLibraryFileName(library.windowsName) + " (" + reason + "): " +
         library.lacking;
}

// Include expansion of page sources: every "#import<" path ">#" is replaced by the named
// file's text, expanded the same way, before the page is compiled.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/page_source.h"
#include "server/page_inputs.h"

class CVyApp;

// Deeper includes fail with "Nest precompile is too deep".
constexpr int32_t kMaxIncludeDepth = 10;

// The files expanded for one page (exact paths, the page first) and the depth of the
// chain now being expanded: 0 before the page.
struct IncludeChain {
  std::set<std::string> included;
  int32_t depth = 0;
  // Each file the expansion read or tried to read, as it was read.
  PageFiles inputs;
};

// Expands the file at path into text; false with the message in error. A file the chain
// has already expanded gives the empty text. map, when given, learns which file each byte
// of the text came from.
bool PrecompilePage(IncludeChain& chain, const CVyApp& app, const std::string& path, std::string& text,
                    std::string& error, PageSourceMap* map = nullptr);

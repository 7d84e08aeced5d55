// vyrun's command line.
#pragma once

#include <string>

struct RunOptions {
  std::string page;        // a page's source, or a compiled page (extension vyhc)
  bool save = false;       // keep the compiled page beside the source
  bool fromImage = false;  // the page is a compiled image
  bool plainTree = false;  // run on the plain tree (VY_PLAIN_TREE)
  bool help = false;
};

// False with the reason in problem when the arguments make no sense.
bool ParseRunOptions(int argc, char** argv, RunOptions* options, std::string* problem);
const char* RunUsage();

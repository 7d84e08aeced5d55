// vyrun's command line: one page, optionally saved as it is compiled.
#include "tools/vyrun/options.h"

#include <cstring>

#include "tools/vyrun/page_files.h"

// Parses vyrun's arguments into RunOptions and supplies the matching usage text. ParseRunOptions
// accepts flags in any order with exactly one page path. It marks the page as compiled by its
// extension and refuses to save such a page. When it returns false, problem holds the reason for
// the caller to report.
const char* RunUsage() {
  return "usage: vyrun [--save] [--plain-tree] PAGE\n"
         "       vyrun PAGE.vyhc\n"
         "Compiles a Vyrkel page and runs it, writing its output to stdout as UTF-8.\n"
         "A page named with the extension .vyhc is a compiled page and is run as it is.\n"
         "  -s, --save        also write the compiled page beside the source, extension .vyhc\n"
         "      --plain-tree  run on the plain node tree, not its executable form (as VY_PLAIN_TREE=1)\n"
         "  -h, --help        show this text\n"
         "Compile and run errors go to stderr with exit status 1; other failures exit with 2.\n";
}

bool ParseRunOptions(int argc, char** argv, RunOptions* options, std::string* problem) {
  *options = RunOptions();
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Help returns at once, so any later arguments, even invalid ones, are never checked.
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      options->help = true;
      return true;
    }
    if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "--save") == 0) {
      options->save = true;
      continue;
    }
    if (std::strcmp(arg, "--plain-tree") == 0) {
      options->plainTree = true;
      continue;
    }
    // A lone "-" passes through and is taken as the page path, while "-x" fails with "unknown
    // option -x".
    if (arg[0] == '-' && arg[1] != '\0') {
      *problem = std::string("unknown option ") + arg;
      return false;
    }
    if (!options->page.empty()) {
      *problem = "only one page can be run at a time";
      return false;
    }
    options->page = arg;
  }
  if (options->page.empty()) {
    *problem = "no page given";
    return false;
  }
  // The extension test ignores case, so "Page.VYHC" also counts as a compiled page.
  options->fromImage = IsImagePath(options->page);
  if (options->fromImage && options->save) {
    *problem = "a compiled page is already saved";
    return false;
  }
  return true;
}

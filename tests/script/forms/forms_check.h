// Runs one page on the executable form and on the plain tree, compiled and after a save and a
// load, and says where the runs or the saved images differ.
#pragma once

#include <string>

namespace forms {

struct Verdict {
  bool compiled = false;   // a page that does not compile agrees trivially
  std::string compileError;
  bool failed = false;     // the run ended in an error
  std::string mismatch;    // empty when every run gave the same result, output and error
                           // text and the image bytes stayed the same; else what differed
};

Verdict CheckForms(const std::string& source);

}  // namespace forms

// Runs one page on the executable form and on the plain tree, compiled and after a save and a
// load, and says where the runs or the saved images differ.
#pragma once

#include <cstdint>
#include <string>

#include "common/counted.h"
#include "script/runtime/meta_module.h"

namespace forms {

struct Verdict {
  bool compiled = false;   // a page that does not compile agrees trivially
  std::string compileError;
  bool failed = false;     // the run ended in an error
  std::string mismatch;    // empty when every run gave the same result, output and error
                           // text and the image bytes stayed the same; else what differed
};

Verdict CheckForms(const std::string& source);

// The steps CheckForms takes, for tests that change the executable form in between.
struct Run {
  int32_t result = -1;
  std::string output;
  std::string error;
  bool operator==(const Run&) const = default;
};
// Null, with the compiler's message in why, when the page does not compile.
sobject<CMetaModule> CompileModule(const std::string& source, std::string* why);
// missed, when given, takes how often the executable form found a variable's place not
// holding it: the search by name then gives the right answer, so only the count tells of
// a lowering that lost track of a declaration.
Run RunOn(CMetaModule* module, bool plain, int32_t* missed = nullptr);

}  // namespace forms

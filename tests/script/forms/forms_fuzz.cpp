// libFuzzer target: the input is the stream of the page generator's decisions, and the
// generated page must run alike on the executable form and on the plain tree, compiled and
// after a save and a load. Built by scripts/fuzz-forms.sh, not by CMake.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/script/forms/forms_check.h"
#include "tests/script/forms/page_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  forms::ByteChoices choices(data, size);
  const std::string page = forms::GeneratePage(choices);
  const forms::Verdict verdict = forms::CheckForms(page);
  if (!verdict.mismatch.empty()) {
    std::fprintf(stderr, "the two forms disagree on this page:\n%s\n%s", page.c_str(), verdict.mismatch.c_str());
    std::abort();
  }
  return 0;
}

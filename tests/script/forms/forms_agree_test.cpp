// Random pages that end quickly run alike on the executable form and on the plain tree,
// compiled and after a save and a load; a page that differs is printed whole, ready to
// become a golden page.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/script/forms/forms_check.h"
#include "tests/script/forms/page_generator.h"

namespace {

// Fixed seeds, so a failure comes back on every run.
void ExpectSeedsAgree(uint64_t first, uint64_t count) {
  int compiled = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    forms::SeedChoices choices(seed);
    const std::string page = forms::GeneratePage(choices);
    const forms::Verdict verdict = forms::CheckForms(page);
    EXPECT_EQ(verdict.mismatch, "") << "seed " << seed << ", page:\n" << page;
    compiled += verdict.compiled ? 1 : 0;
  }
  // Pages that do not compile say nothing about the forms: most must compile.
  EXPECT_GT(compiled, static_cast<int>(count * 3 / 4));
}

TEST(FormsAgree, OnGeneratedPagesFirstSeeds) { ExpectSeedsAgree(1, 100); }

TEST(FormsAgree, OnGeneratedPagesLaterSeeds) { ExpectSeedsAgree(1000000, 100); }

}  // namespace

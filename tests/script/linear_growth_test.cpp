// Every page of bench/growth/ (texts built by appending in each form a page writes them,
// nodes linked wide and freed) does work in step with its size: at four times its size it
// takes under eight times as long, on the executable form, on the plain tree and loaded
// from its saved image. Linear work takes about four times as long, work that grows with
// the square sixteen times and more, so the margin holds on a slow or loaded machine. The
// figures are the CPU time of the thread that runs the page, the least of up to five tries,
// compared only with each other. The C library's heap keeps what it takes (no block of its
// own mapping, nothing given back) and each size runs once before it is timed, so the times
// are the engine's work and not the first touch of fresh memory, which a virtual machine
// charges by the page above the heap's mapping threshold.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "tests/support/engine_host.h"
#include "tests/support/test_files.h"

namespace {

using namespace enginehost;
const std::regex kSizeLine(R"(\nvar n = (\d+);)");

enum class Form { kExecutable, kPlainTree, kSaved };

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The page at one size, compiled (and saved and loaded for kSaved), ready to run.
class SizedPage {
 public:
  SizedPage(const std::string& source, int64_t size, Form form) : form_(form) {
    const std::string sized = std::regex_replace(source, kSizeLine, "\nvar n = " + std::to_string(size) + ";",
                                                 std::regex_constants::format_first_only);
    std::string error;
    module_ = Compile(Engine(), sized, &error);
    EXPECT_TRUE(module_) << error;
    if (module_ && form == Form::kSaved) module_ = Load(Engine(), Save(Engine(), module_.get()));
  }

  // The CPU time of one run in ms; its output in output.
  double Run(std::string& output) const {
    if (!module_) return 0;
    if (form_ == Form::kPlainTree) setenv("VY_PLAIN_TREE", "1", 1);
    const double start = CpuMs();
    const RunResult run = RunModule(Engine(), module_.get());
    const double ms = CpuMs() - start;
    unsetenv("VY_PLAIN_TREE");
    EXPECT_EQ(run.result, 0) << run.error;
    output = run.output;
    return ms;
  }

 private:
  Form form_;
  Module module_;
};

class LinearGrowth : public ::testing::TestWithParam<NamedPage> {
 protected:
  static void SetUpTestSuite() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
};

TEST_P(LinearGrowth, FourTimesTheSizeTakesUnderEightTimesTheTime) {
  const std::string source = ReadWholeFile(GetParam().page);
  std::smatch size;
  ASSERT_TRUE(std::regex_search(source, size, kSizeLine)) << "the page writes its size as \"var n = ...;\"";
  const int64_t n = std::stoll(size[1]);
  std::string expected;
  SizedPage(source, n, Form::kExecutable).Run(expected);
  for (const auto& [form, what] : {std::pair{Form::kExecutable, "executable form"},
                                   std::pair{Form::kPlainTree, "plain tree"}, std::pair{Form::kSaved, "saved page"}}) {
    const SizedPage empty(source, 0, form), small(source, n, form), large(source, 4 * n, form);
    std::string output;
    large.Run(output);
    double none = 1e300, once = 1e300, four = 1e300;
    double ratio = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      none = std::min(none, empty.Run(output));
      once = std::min(once, small.Run(output));
      EXPECT_EQ(output, expected) << what << ": every form prints what the executable form printed";
      four = std::min(four, large.Run(output));
      ratio = (four - none) / std::max(once - none, 0.001);
      if (ratio < 8) break;
    }
    EXPECT_LT(ratio, 8) << what << ": " << once << " ms at n = " << n << ", " << four << " ms at 4n, " << none
                        << " ms at 0";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, LinearGrowth, ::testing::ValuesIn(PagesIn(GROWTH_PAGES_DIR)),
                         [](const auto& info) { return CaseNameOf(info.param); });

}  // namespace

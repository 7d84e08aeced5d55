// The engine library switches to engine strings when it loads; the tests do the same.
#include <gtest/gtest.h>

#include "common/sstring.h"

namespace {

class EngineStrings : public ::testing::Environment {
 public:
  void SetUp() override { sstring::UseEngineStrings(true); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineStrings);

}  // namespace

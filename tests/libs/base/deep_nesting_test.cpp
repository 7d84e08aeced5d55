// Collections a page nests far deeper than any data it means to keep: each holds the
// next, a hundred thousand levels down. Writing and freeing such a chain must not
// recurse level by level; it runs here on a 1 MiB stack that recursion would exhaust.
#include <gtest/gtest.h>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "libs/base/map_object.h"
#include "tests/libs/base/base_test_support.h"
#include "tests/libs/base/scripted_object.h"

using namespace base_test;

namespace {

constexpr int kLevels = 100000;
constexpr size_t kStack = size_t(1) << 20;

// Each level holds the one made before it; the first holds "x".
sobject<IScriptCollection> Chain(const std::function<IScriptCollection*(int level)>& make) {
  sobject<IScriptCollection> inner;
  for (int level = 0; level < kLevels; ++level) {
    sobject<IScriptCollection> outer(make(level));
    if (inner) outer->SetArrayProp(VmInt(0), VmObject(inner.get()));
    else outer->SetArrayProp(VmInt(0), Str("x"));
    inner = outer;
  }
  return inner;
}

// An array made with one slot, so that its first element can be set.
IScriptCollection* NewArray() {
  auto* a = new IArrayImpl(true);
  a->Add(VmNull());
  return a;
}

TEST(DeepNesting, ChainsOfCollectionsAreFreedWithoutRecursion) {
  const struct {
    const char* label;
    std::function<IScriptCollection*(int)> make;
  } cases[] = {
      {"arrays", [](int) { return NewArray(); }},
      {"maps", [](int) { return new IMapImpl(true); }},
      {"arrays and maps", [](int level) { return level % 2 ? NewArray() : new IMapImpl(true); }},
  };
  for (const auto& c : cases) {
    bool freed = false;
    RunOnStackOf(kStack, [&] {
      sobject<IScriptCollection> chain = Chain(c.make);
      chain.Reset();
      freed = true;
    });
    EXPECT_TRUE(freed) << c.label;
  }
}

TEST(DeepNesting, AChainOfArraysIsWrittenWithoutRecursion) {
  std::string text;
  RunOnStackOf(kStack, [&] {
    sobject<IScriptCollection> chain = Chain([](int) { return NewArray(); });
    text = TextForm(chain.get());
  });
  EXPECT_EQ(text, "x");
}

// Past the depth that is released at once, the rest waits; nothing is lost.
TEST(DeepNesting, EveryElementOfADeepChainIsReleased) {
  int ended = 0;
  RunOnStackOf(kStack, [&] {
    sobject<IScriptCollection> chain = Chain([&ended](int) {
      auto* a = new IArrayImpl(true);
      a->Add(VmNull());
      a->Add(VmObject(new ScriptedObject("", {}, [&ended] { ++ended; })));
      return a;
    });
  });
  EXPECT_EQ(ended, kLevels);
}

}  // namespace

// The engine root under failing allocations and foreign exceptions: every operation
// reports by its result and lets nothing out to the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "tests/support/engine_host.h"

// The sanitizers bring their own operator new, which the engine library binds to
// instead; their builds run only the foreign exceptions.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VY_INJECTS_ALLOCATION_FAILURES 0
#else
#define VY_INJECTS_ALLOCATION_FAILURES 1
#endif

namespace {

// The allocations this thread may still make before one fails; -1 never fails. The
// failure is one-shot, so each allocation point's handling is tried on its own.
thread_local long t_allocationsLeft = -1;

#if VY_INJECTS_ALLOCATION_FAILURES
void* Allocate(size_t size) {
  if (t_allocationsLeft == 0) {
    t_allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
#endif

}  // namespace

#if VY_INJECTS_ALLOCATION_FAILURES
// This program's operator new is the one the loaded engine library calls as well.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace enginehost;

// Runs call with the allocation after `allowed` more failing; true when it failed.
template <class Call>
bool WithFailureAfter(long allowed, Call call) {
  t_allocationsLeft = allowed;
  call();
  const bool fired = t_allocationsLeft == -1;
  t_allocationsLeft = -1;
  return fired;
}

constexpr const char* kPage =
    "@{ class Item public var n = 1; public function Twice() return n * 2; end end\n"
    "var m = map.Create(); m[\"a\"] = new(\"Item\"); var s = \"\"; var i = 0;\n"
    "for (i = 0; i < 8; i++) s = s + m[\"a\"].Twice(); m[\"b\" + i] = new(\"Item\"); end echo(s); }";

sobject<IScriptString> Text(const char* text = "") {
  sobject<IScriptString> s(new IScriptStringImplEx);
  s->Assign(text);
  return s;
}

TEST(EngineRootFaults, CompileAndExecuteReportFailedAllocations) {
  if (!VY_INJECTS_ALLOCATION_FAILURES) GTEST_SKIP() << "the sanitizer's operator new is in use";
  vyscript* engine = Engine();
  sobject<IScriptString> source = Text(kPage);
  int failedCompiles = 0;
  Module module;
  for (long allowed = 0; !module; ++allowed) {
    sobject<IScriptString> error = Text();
    IScriptUnknown* made = nullptr;
    const bool fired = WithFailureAfter(allowed, [&] { made = engine->Compile(source.get(), error.get()); });
    module = made;
    if (!module) {
      ASSERT_TRUE(fired) << "a compile failed with no failed allocation: " << error->c_str();
      EXPECT_STRNE(error->c_str(), "") << "after " << allowed << " allocations";
      ++failedCompiles;
    }
  }
  EXPECT_GT(failedCompiles, 10);
  int failedRuns = 0;
  for (long allowed = 0;; ++allowed) {
    sobject<IScriptString> output = Text();
    sobject<IScriptString> error = Text();
    int32_t result = -1;
    const bool fired =
        WithFailureAfter(allowed, [&] { result = engine->Execute(module.get(), output.get(), error.get()); });
    if (!fired) {
      EXPECT_EQ(result, 0);
      EXPECT_STREQ(output->c_str(), "22222222");
      break;
    }
    // A failure the page's own code met may still end in a complete page; otherwise it is reported.
    if (result != 0) {
      EXPECT_STRNE(error->c_str(), "") << "after " << allowed << " allocations";
      ++failedRuns;
    }
  }
  EXPECT_GT(failedRuns, 10);
}

TEST(EngineRootFaults, RegistrationSurvivesFailedAllocations) {
  if (!VY_INJECTS_ALLOCATION_FAILURES) GTEST_SKIP() << "the sanitizer's operator new is in use";
  vyscript* engine = Engine();
  sobject<IScriptObject> object(new IScriptObjectImpl);
  int failures = 0;
  for (long allowed = 0;; ++allowed) {
    IScriptObject* registered = object.get();
    const bool fired = WithFailureAfter(allowed, [&] {
      registered = engine->RegisterObject("faulty_object", object.get());
      engine->RegisterFunction("faulty_function", nullptr);
    });
    if (!fired) break;
    ++failures;
    EXPECT_TRUE(registered == nullptr || registered == object.get());
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(object->AddRef(), 3) << "held here and once by the engine";
  object->Release();
  EXPECT_EQ(CompileAndRun(engine, "@{ echo(typeof(faulty_object)); }").output, "object");
  engine->RegisterObject("faulty_object", nullptr);
}

// A host string whose text cannot be read.
class BrokenString final : public IScriptStringImplEx {
 public:
  const char* c_str() override { throw std::runtime_error("broken"); }
};

// A host object that cannot be counted.
class Uncountable final : public IScriptObjectImpl {
 public:
  int32_t AddRef() override { throw 42; }
};

TEST(EngineRootFaults, ForeignExceptionsBecomeFailures) {
  vyscript* engine = Engine();
  sobject<IScriptString> error = Text();
  sobject<IScriptString> broken(new BrokenString);
  EXPECT_EQ(engine->Compile(broken.get(), error.get()), nullptr);
  EXPECT_STREQ(error->c_str(), "未知错误");
  Uncountable uncountable;
  EXPECT_EQ(engine->RegisterObject("uncountable", &uncountable), nullptr);
  EXPECT_EQ(CompileAndRun(engine, "@{ echo(typeof(uncountable)); }").error.rfind("[1,", 0), 0u)
      << "the name was never registered";
}

}  // namespace

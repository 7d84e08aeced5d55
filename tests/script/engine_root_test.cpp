// The engine root as hosts see it: compile, execute, save, load and registration.
#include <gtest/gtest.h>

#include <thread>

#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;

// A page that fails when it runs: f echoes "before " and then calls g(0), whose 10 / d divides by
// zero. The run-error test expects the error with a call stack of g, then f, then the page body,
// and an empty output despite the echo. The damaged-image and thread tests reuse it as a failing
// module whose failure passes through two nested calls.
constexpr const char* kFailingCalls =
    "@{\n"
    "function g(var d)\n"
    "  return 10 / d;\n"
    "end\n"
    "function f()\n"
    "  echo(\"before \");\n"
    "  return g(0);\n"
    "end\n"
    "f();\n"
    "}";

// Compile hands the module out with a count of zero, so the first AddRef gives 1, and the matching
// Release gives 0 and ends it. The text around @{ } is echoed in place, giving "<p>" + 3 + "</p>".
TEST(EngineRoot, CompileHandsOutAModuleWithCountZero) {
  sobject<IScriptString> source(new IScriptStringImplEx);
  source->Assign("<p>@{ echo(1 + 2); }</p>");
  // A null error string is accepted here, where the compile succeeds.
  IScriptUnknown* module = Engine()->Compile(source.get(), nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->AddRef(), 1);
  EXPECT_EQ(RunModule(Engine(), module).output, "<p>3</p>");
  EXPECT_EQ(module->Release(), 0);
}

// Each error starts with a [line,column] position. In "<p>@{ echo(count); }</p>", column 12 is
// where "count" begins. The constant division 7 / 0 is already refused by the compile and carries
// [0,0]. A second "@{" before the first closes is refused at column 7.
TEST(EngineRoot, CompileErrorsGiveNoModuleAndTheirPosition) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"<p>@{ echo(count); }</p>", "[1,12]undefined var:count"},
      {"@{ if () end }", "[1,8]if missing condition expression"},
      {"@{ var s = 7 / 0; }", "[0,0]被0除"},
      {"@{ a @{ }", "[1,7]嵌套的@{"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The enginehost Compile helper gives an empty Module on failure and copies the engine's error
    // text into error.
    EXPECT_FALSE(Compile(Engine(), c.source, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(EngineRoot, ANullSourceGivesNoModuleAndLeavesTheErrorAlone) {
  sobject<IScriptString> error(new IScriptStringImplEx);
  // Presetting the text makes any write by a null-source compile visible.
  error->Assign("untouched");
  EXPECT_EQ(Engine()->Compile(nullptr, error.get()), nullptr);
  EXPECT_STREQ(error->c_str(), "untouched");
}

// halt() stops the run where it stands: the "a" already echoed stays, and the "b" after the block
// is never emitted. The run still counts as a success with no error.
TEST(EngineRoot, HaltEndsTheRunNormallyWithTheOutputSoFar) {
  const RunResult run = CompileAndRun(Engine(), "a@{ halt(); }b");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "a");
  EXPECT_EQ(run.error, "");
}

// A failed run gives result 1 and the error text, followed by "CallStack:" and one line per frame,
// innermost function first and the page body ([nofunc]) last. A throw or fault in the page body
// itself lists no frames.
TEST(EngineRoot, RunErrorsGiveTheirTextAndTheCallStack) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"@{ function f() throw \"no\"; end f(); }",
       "未处理的流程跳转:4\nCallStack:\nStartModuleCall<br/>\nobject(null)::[noclass].f<br/>\n"
       "object(null)::[noclass].[nofunc]<br/>\n"},
      {kFailingCalls,
       "[0,0]被0除\nCallStack:\nStartModuleCall<br/>\nobject(null)::[noclass].g<br/>\n"
       "object(null)::[noclass].f<br/>\nobject(null)::[noclass].[nofunc]<br/>\n"},
      {"@{ if (true) throw 1; end }", "未处理的流程跳转:4\nCallStack:\n"},
      {"@{ var o = null; o.Run(); }", "Exception! code:[1] desc:[call to null]\nCallStack:\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = CompileAndRun(Engine(), c.source);
    EXPECT_EQ(run.result, 1) << c.source;
    EXPECT_EQ(run.error, c.error) << c.source;
    // Even the "before " that kFailingCalls echoes must not appear: a failed run's output string
    // stays empty.
    EXPECT_EQ(run.output, "") << "a failed run leaves the output alone";
  }
}

TEST(EngineRoot, SaveAsksForTheSizeAndTheImageRunsTheSame) {
  Module module = Compile(Engine(), "<ul>@{ var i = 0; for (i = 0; i < 3; i++) }<li>@{ echo(i * i); }</li>@{ end }</ul>");
  ASSERT_TRUE(module);
  // SaveModule with a null buffer and size 0 only asks for the image size.
  const int32_t size = Engine()->SaveModule(module.get(), nullptr, 0);
  ASSERT_GT(size, 16);
  // The buffer is 8 bytes longer than asked and filled with 0xEE, so any write past size would
  // change image[size].
  std::vector<uint8_t> image(static_cast<size_t>(size) + 8, 0xEE);
  EXPECT_EQ(Engine()->SaveModule(module.get(), image.data(), size), size);
  EXPECT_EQ(image[static_cast<size_t>(size)], 0xEE) << "nothing written past the size";
  image.resize(static_cast<size_t>(size));

  Module loaded = Load(Engine(), image);
  ASSERT_TRUE(loaded);
  // The Module wrapper holds one count, so AddRef returning 2 shows the load handed the module out
  // with count 0. The Release undoes the probe.
  EXPECT_EQ(loaded->AddRef(), 2) << "a loaded module comes with count 0";
  loaded->Release();
  EXPECT_EQ(RunModule(Engine(), loaded.get()).output, "<ul><li>0</li><li>1</li><li>4</li></ul>");
  // A save and load round trip must leave the image bytes unchanged.
  EXPECT_EQ(Save(Engine(), loaded.get()), image) << "saving the loaded module gives the same bytes";
}

TEST(EngineRoot, SaveRefusesABufferThatIsTooSmall) {
  Module module = Compile(Engine(), "@{ echo(\"x\"); }");
  const int32_t size = Engine()->SaveModule(module.get(), nullptr, 0);
  std::vector<uint8_t> image(static_cast<size_t>(size));
  // A buffer one byte shorter than the size the query gave must make SaveModule return 0.
  EXPECT_EQ(Engine()->SaveModule(module.get(), image.data(), size - 1), 0);
}

// Saving what is no module used to give a 20-byte image that no load accepts.
TEST(EngineRoot, SavingNoModuleFails) {
  // A string object is a counted handle but no module; both it and null must give 0 to the size
  // query and to a real write.
  sobject<IScriptString> notAModule(new IScriptStringImplEx);
  uint8_t buffer[64];
  for (IScriptUnknown* handle : {static_cast<IScriptUnknown*>(nullptr),
                                 static_cast<IScriptUnknown*>(notAModule.get())}) {
    EXPECT_EQ(Engine()->SaveModule(handle, nullptr, 0), 0);
    EXPECT_EQ(Engine()->SaveModule(handle, buffer, sizeof buffer), 0);
  }
}

// Flipping bit 0x20 in any single byte of a saved image must make the load fail. Truncations to 0,
// 16, half and all but the last byte fail too, and LoadModule(nullptr, 0) returns null.
TEST(EngineRoot, ADamagedImageDoesNotLoad) {
  Module module = Compile(Engine(), kFailingCalls);
  const std::vector<uint8_t> image = Save(Engine(), module.get());
  ASSERT_FALSE(image.empty());
  for (size_t i = 0; i < image.size(); ++i) {
    std::vector<uint8_t> damaged = image;
    damaged[i] ^= 0x20;
    EXPECT_FALSE(Load(Engine(), damaged)) << "byte " << i << " changed";
  }
  for (size_t length : {size_t{0}, size_t{16}, image.size() / 2, image.size() - 1}) {
    EXPECT_FALSE(Load(Engine(), std::vector<uint8_t>(image.begin(), image.begin() + length))) << length;
  }
  EXPECT_EQ(Engine()->LoadModule(nullptr, 0), nullptr);
}

// A host object that counts its releases.
class CountedObject : public ScriptObjectBase<> {
 public:
  // destroyed points at a counter the test owns. The destructor bumps it, so the test sees exactly
  // when the engine drops the object.
  explicit CountedObject(int* destroyed) : destroyed_(destroyed) {}
  ~CountedObject() override { ++*destroyed_; }
  // typeof on the registered name shows this type name.
  const char* GetTypeName() override { return "Counted"; }

 private:
  int* destroyed_;
};

// The test keeps no count of its own on first or second, so each one's lifetime rests on the
// engine's registration. Registering the object already held returns it and leaves it alive.
// Registering second destroys first once. Registering null destroys second and leaves the name
// reading null, yet still not assignable, a compile error at [1,4].
TEST(EngineRoot, RegisteringAgainReleasesTheFirstObjectOnce) {
  int destroyed = 0;
  CountedObject* first = new CountedObject(&destroyed);
  CountedObject* second = new CountedObject(&destroyed);
  EXPECT_EQ(Engine()->RegisterObject("hostobj", first), first);
  EXPECT_EQ(Engine()->RegisterObject("hostobj", first), first);
  EXPECT_EQ(destroyed, 0) << "the object already held keeps its count";
  Engine()->RegisterObject("hostobj", second);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CompileAndRun(Engine(), "@{ echo(typeof(hostobj)); }").output, "Counted");

  Engine()->RegisterObject("hostobj", nullptr);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(CompileAndRun(Engine(), "@{ echo(typeof(hostobj)); }").output, "null");
  EXPECT_EQ(CompileAndRun(Engine(), "@{ hostobj = 1; }").error, "[1,4]assign to internal var is not allowed:hostobj");
}

// A host function: out is the result slot, context the running page, and argc the argument count.
// It echoes through the context at once, so "ONE!" and "MANY!" land in the output before echo
// prints the two results 1 and 2, giving "ONE!MANY!12".
_vm_data* Shout(_vm_data* out, IScriptEngine* context, int32_t argc, _vm_data*) {
  sobject<IScriptString> text(new IScriptStringImplEx);
  text->Assign(argc == 1 ? "ONE!" : "MANY!");
  context->Echo(text.get());
  *out = VmInt(argc);
  return out;
}

// Registered under "shout" first and then replaced by Shout, so a -1 in the output would show the
// first registration still in use.
_vm_data* Whisper(_vm_data* out, IScriptEngine*, int32_t, _vm_data*) {
  *out = VmInt(-1);
  return out;
}

TEST(EngineRoot, HostFunctionsAreCalledAndReplacedByName) {
  Engine()->RegisterFunction("shout", Whisper);
  Engine()->RegisterFunction("shout", Shout);
  const RunResult run = CompileAndRun(Engine(), "@{ echo(shout(1), shout(1, 2)); }");
  EXPECT_EQ(run.output, "ONE!MANY!12");
}

// One compiled module, run from eight threads at once, must give exactly the single-threaded
// result on every run. The ok page has call sites that meet Acc and Sub in turn, recursion and a
// stringbuffer. The failing page checks that error texts with their call stacks stay per run.
TEST(EngineRoot, OneModuleRunsOnEightThreadsAtOnce) {
  Module ok = Compile(Engine(),
                      "@{ class Acc public var n = 0; public function Add(var k) n = n + k; return this; end\n"
                      "  public function Inc(var k) n = n + k; return n; end\n"
                      "  public function Twice(var k) var m = k * 2; var o = m + n; return o; end end\n"
                      // Call sites that see two classes in turn: the threads keep changing
                      // what each site remembers.
                      "class Sub : Acc public var m = 1;\n"
                      "  public function Inc(var k) n = n - k; m = m * 3 % 1000; return m; end end\n"
                      "var b = new(\"Sub\"); var o = b; var j = 0;\n"
                      "for (j = 0; j < 40; j++) o = b; if (j % 3 == 1) o = new(\"Acc\"); end o.Inc(j);\n"
                      "  echo(o.Twice(j) % 10); end echo(\":\", b.n, \":\", b.m, \":\");\n"
                      "function fib(var n) var t = n; if (t < 2) return t; end return fib(n - 1) + fib(n - 2); end\n"
                      "function branchy(var n) if (n > 2) var d = n * 2; return d; end return n; end\n"
                      "function flat(var n) if (n < 2) return n; end return flat(n - 1) + flat(n - 2); end\n"
                      "var a = new(\"Acc\"); var sb = stringbuffer.Create(); var i = 0;\n"
                      "for (i = 0; i < 50; i++) a.Add(i); sb.Add(i, \",\"); end\n"
                      "var s = 0; for (i = 0; i < 30; i++) s = s + i % 7; if (s > 50) s = s - 1; end end s = s * 2;\n"
                      "echo(a.n, \":\", a.Inc(7), \":\", sb, fib(12), \" \", flat(13), \":\", s, \":\", a.Twice(3),\n"
                      "  \":\", branchy(5), branchy(1)); }");
  Module failing = Compile(Engine(), kFailingCalls);
  ASSERT_TRUE(ok && failing);
  // The expected results come from one run on this thread before any worker starts.
  const RunResult expectedOk = RunModule(Engine(), ok.get());
  const RunResult expectedFail = RunModule(Engine(), failing.get());
  ASSERT_EQ(expectedOk.result, 0);
  ASSERT_EQ(expectedFail.result, 1);

  constexpr int kThreads = 8;
  constexpr int kRuns = 200;
  // Each thread counts only into its own slot, so the workers share no counter; the slots are read
  // only after every join.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, while ok, failing and the expectations are captured by reference.
    // The references stay valid because every thread is joined before these go out of scope.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRuns; ++i) {
        const RunResult a = RunModule(Engine(), ok.get());
        const RunResult b = RunModule(Engine(), failing.get());
        if (a.result != 0 || a.output != expectedOk.output) ++mismatches[t];
        if (b.result != 1 || b.error != expectedFail.error || b.output != "") ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace

// The engine loads its class libraries from its own folder: without them only its
// natives and "stringbuffer" are there; with libvybase.so beside it the nine VyBase
// names appear; unloading the engine unloads them too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"
#include "tests/support/engine_host.h"

namespace {

using namespace enginehost;
namespace fs = std::filesystem;

const char* const kNatives[] = {"new",      "echo",    "typeof",    "halt",      "__prop",   "__call",
                                "__call2",  "redirect", "istype",   "clearecho", "callstack", "__modulecall"};
const char* const kVybaseNames[] = {"string", "time", "node", "MemoryStream", "map",
                                    "tool",   "datetime", "date", "array"};

// A copy of the build's libvyscript.so in a folder of its own, with the named siblings.
std::string CopyEngine(const TempFolder& folder, bool withVybase) {
  const fs::path engine = VYSCRIPT_LIBRARY_PATH;
  fs::copy_file(engine, folder / engine.filename().string());
  if (withVybase) fs::copy_file(VYBASE_LIBRARY_PATH, folder / fs::path(VYBASE_LIBRARY_PATH).filename().string());
  return folder / engine.filename().string();
}

std::string TypeOf(vyscript* engine, const std::string& name) {
  const RunResult run = CompileAndRun(engine, "@{ echo(typeof(" + name + ")); }");
  return run.result == 0 ? run.output : run.error;
}

bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(path) != std::string::npos;
}

// A process of its own, started afresh: a library already loaded under its file name would
// be found by that name, as on Windows. vyrun refuses to run without libvybase.so, so the
// engine is hosted here.
TEST(SiblingLibraries, AloneTheEngineHasOnlyItsNativesAndStringBuffer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::string engineCopy = CopyEngine(folder, false);
  EXPECT_EXIT(
      {
        vyscript* engine = KeepLoaded(engineCopy);
        std::string wrong;
        auto expect = [&](const std::string& what, const std::string& got, const std::string& wanted) {
          if (got != wanted) wrong += what + ": " + got + "\n";
        };
        for (const char* name : kNatives) {
          const RunResult run = CompileAndRun(engine, std::string("@{ if (false) ") + name + "(); end }");
          expect(name, std::to_string(run.result) + run.error, "0");
        }
        expect("FixUrl", CompileAndRun(engine, "@{ if (false) FixUrl(); end }").error,
               "[1,15]function undefined:FixUrl,near:FixUrl(); end }");
        expect("stringbuffer", TypeOf(engine, "stringbuffer"), "StringBuffer");
        for (const char* name : kVybaseNames) expect(name, TypeOf(engine, name), std::string("[1,16]undefined var:") + name);
        std::fputs(wrong.c_str(), stderr);
        fs::remove_all(folder.path());  // the child's own copy: its destructor never runs
        std::_Exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SiblingLibraries, WithVybaseBesideItTheNineClassObjectsAppear) {
  TempFolder folder;
  vyscript* engine = KeepLoaded(CopyEngine(folder, true));
  ASSERT_NE(engine, nullptr);
  const char* const typeNames[] = {"String", "Time", "Node", "MemoryStream", "Map",
                                   "helper", "DateTime", "Date", "Array"};
  for (size_t i = 0; i < std::size(kVybaseNames); ++i) {
    EXPECT_EQ(TypeOf(engine, kVybaseNames[i]), typeNames[i]);
  }
  EXPECT_EQ(TypeOf(engine, "connection"), "[1,16]undefined var:connection") << "no libvydb.so here";
}

// In a child process that ends without the leak check: unloading drops the trace state
// that the libraries keep for the life of the process.
TEST(SiblingLibraries, UnloadingTheEngineUnloadsItsClassLibrary) {
  TempFolder folder;
  const std::string vybaseCopy = folder / fs::path(VYBASE_LIBRARY_PATH).filename().string();
  const std::string engineCopy = CopyEngine(folder, true);
  EXPECT_EXIT(
      {
        EngineLibrary library(engineCopy);
        Module module = Compile(library.root(), "@{ var a = array.Create(); a.Add(tool, date); echo(a.Count); }");
        const bool ran = RunModule(library.root(), module.get()).output == "2";
        module.Reset();
        const bool loaded = IsMapped(vybaseCopy);
        library.Close();
        std::_Exit(ran && loaded && !IsMapped(vybaseCopy) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

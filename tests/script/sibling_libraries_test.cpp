// The engine loads its class libraries from its own folder: without them only its
// natives and "stringbuffer" are there; with libvybase.so beside it the nine VyBase
// names appear; unloading the engine unloads them too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"
#include "tests/support/engine_host.h"
#include "tests/support/vyrun_process.h"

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

// A process of its own: a library already loaded under its file name would be found by
// that name, as on Windows.
TEST(SiblingLibraries, AloneTheEngineHasOnlyItsNativesAndStringBuffer) {
  TempFolder folder;
  CopyEngine(folder, false);
  fs::copy_file(VYRUN_PATH, folder / "vyrun");
  const std::string vyrun = folder / "vyrun";
  auto run = [&](const std::string& page) {
    WriteWholeFile(folder / "page.vyh", page);
    return RunVyrun(folder, {folder / "page.vyh"}, vyrun);
  };
  for (const char* name : kNatives) {
    EXPECT_EQ(run(std::string("@{ if (false) ") + name + "(); end }").status, 0) << name;
  }
  const std::string page = folder / "page.vyh";
  EXPECT_EQ(run("@{ if (false) FixUrl(); end }").err, page + "[1,15]function undefined:FixUrl,near:FixUrl(); end }\n");
  EXPECT_EQ(run("@{ echo(typeof(stringbuffer)); }").out, "StringBuffer");
  for (const char* name : kVybaseNames) {
    EXPECT_EQ(run(std::string("@{ echo(typeof(") + name + ")); }").err, page + "[1,16]undefined var:" + name + "\n");
  }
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

/*
 * Loads the catcher and thrower test libraries by their Windows names and checks that exceptions
 * thrown in one library are caught by type in another library and in the program. Each load runs
 * with the working folder changed to the file-system root, so the load cannot rest on the working
 * folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "common/counted.h"
#include "common/script_exception.h"
#include "common/xmodule.h"
#include "platform/library.h"

namespace {

const int kAnchor = 0;  // an address inside the test program

// Loads a test library from the program's folder while the working folder is elsewhere.
XModule LoadFromAnotherFolder(const char* windowsName) {
  char cwd[PATH_MAX];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working folder is put back before returning, whatever the load did.
  EXPECT_EQ(chdir("/"), 0);
  XModule module;
  module.Load(windowsName, &kAnchor);
  EXPECT_EQ(chdir(cwd), 0);
  return module;
}

template <class Function>
Function Export(const XModule& module, const char* name) {
  return reinterpret_cast<Function>(module.Export(name));
}

TEST(CrossLibrary, OneLibraryCatchesAnotherLibrarysExceptionsByType) {
  XModule catcher = LoadFromAnotherFolder("vytest_catcher.dll");
  ASSERT_TRUE(catcher.IsLoaded());
  using CatchText = int (*)(const char*, const char*);
  auto asException = Export<CatchText>(catcher, "vytest_catch_as_exception");
  auto asObject = Export<CatchText>(catcher, "vytest_catch_as_object");
  auto outOfMemory = Export<int (*)()>(catcher, "vytest_catch_out_of_memory");
  ASSERT_TRUE(asException && asObject && outOfMemory);

  for (const char* thrower : {"vytest_throw_exception_object", "vytest_throw_error"}) {
    SCOPED_TRACE(thrower);
    // Both forms of throw have to arrive with their text: caught as the exception, its code is 1;
    // caught as a script object, its type name is "exception".
    EXPECT_EQ(asException(thrower, "cross"), 1);
    EXPECT_EQ(asObject(thrower, "cross"), 1);
  }
  EXPECT_EQ(outOfMemory(), 101);

  FreeModule(catcher);
  EXPECT_FALSE(catcher.IsLoaded());
  // The second free, on a module no longer loaded, is expected to do nothing harmful.
  FreeModule(catcher);
}

TEST(CrossLibrary, TheProgramCatchesALibrarysExceptionByType) {
  XModule thrower = LoadFromAnotherFolder("vytest_thrower.dll");
  ASSERT_TRUE(thrower.IsLoaded());
  auto throwObject = Export<void (*)(const char*)>(thrower, "vytest_throw_exception_object");
  auto throwOutOfMemory = Export<void (*)()>(thrower, "vytest_throw_out_of_memory");
  ASSERT_TRUE(throwObject && throwOutOfMemory);

  std::string caught;
  try {
    throwObject("from the library");
  } catch (IScriptException* e) {
    // The reference is held only while the exception is used, so the Release frees the thrown
    // object once its description is copied.
    e->AddRef();
    caught = e->GetDescription();
    e->Release();
  } catch (...) {
    caught = "only by catch-all";
  }
  EXPECT_EQ(caught, "from the library");

  int code = 0;
  try {
    throwOutOfMemory();
  } catch (const xexception& e) {
    code = e.code;
  } catch (...) {
    code = -1;
  }
  EXPECT_EQ(code, 101);
  FreeModule(thrower);
}

}  // namespace

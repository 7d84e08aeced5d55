/*
 * Tests turning Windows library names into shared-object file names, loading by name with fallback
 * to the system search path, looking up exports, null results for a missing library or export, and
 * pinning, which keeps a library mapped after FreeLibrary.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Library, WindowsNamesBecomeSharedObjectNames) {
  struct Case {
    const char* windowsName;
    const char* fileName;
  };
  // Only a name ending in .dll, in any letter case and with something before it, is rewritten;
  // names already ending in .so, a bare .dll and the empty name come back unchanged.
  const Case cases[] = {
      {"vybase.dll", "libvybase.so"},
      {"vyscript.DLL", "libvyscript.so"},
      {"libc.so.6", "libc.so.6"},
      {".dll", ".dll"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SharedLibraryFileName(c.windowsName), c.fileName) << c.windowsName;
  }
}

TEST(Library, MissingLibraryGivesNull) {
  static const int anchor = 0;
  EXPECT_EQ(platform::LoadLibraryByName("vy_no_such_library.dll", &anchor), nullptr);
  EXPECT_EQ(platform::LoadLibraryByName("", &anchor), nullptr);
  // Null handles must be accepted by GetExport and by FreeLibrary.
  EXPECT_EQ(platform::GetExport(nullptr, "get_vybase"), nullptr);
  platform::FreeLibrary(nullptr);
}

TEST(Library, FallsBackToTheDefaultSearchPath) {
  static const int anchor = 0;
  void* libc = platform::LoadLibraryByName("libc.so.6", &anchor);
  ASSERT_NE(libc, nullptr);
  auto* length = reinterpret_cast<size_t (*)(const char*)>(platform::GetExport(libc, "strlen"));
  ASSERT_NE(length, nullptr);
  // Calling strlen through the returned pointer shows the export is usable, not just non-null.
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(platform::GetExport(libc, "vy_no_such_export"), nullptr);
  platform::FreeLibrary(libc);
}

TEST(Library, APinnedLibraryOutlivesItsUnloading) {
  const char* file = "libutil.so.1";
  // RTLD_NOLOAD only finds a library already loaded; if libutil is loaded already, FreeLibrary
  // could not unload it anyway, so the test would prove nothing and is skipped.
  if (dlopen(file, RTLD_NOW | RTLD_NOLOAD) != nullptr) GTEST_SKIP() << file << " is loaded already";
  static const int anchor = 0;
  void* library = platform::LoadLibraryByName(file, &anchor);
  ASSERT_NE(library, nullptr);
  platform::PinLoadedLibraries();
  platform::FreeLibrary(library);
  // This succeeds only if the library is still mapped after FreeLibrary; it takes a reference,
  // which dlclose gives back.
  void* still = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still != nullptr) dlclose(still);
}

}  // namespace

/*
 * Checks ScriptRegistry, which keeps names bound to objects and, in a separate table, names bound
 * to native functions. SetObject returns what it stored. After it stores a new Tracked the count
 * is 1, replacing the object releases the old one once, and ClearRegistry or the registry's own
 * end releases the rest. Names match exactly, a null name is stored under the empty key, and null
 * is a value a name can hold.
 */
#include "script/runtime/registry.h"

#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include "common/counted.h"
#include "test_objects.h"

namespace {

// NativeA and NativeB differ only in their result, so a lookup shows which one a name holds.
_vm_data* NativeA(_vm_data* out, IScriptEngine*, int32_t, _vm_data*) {
  *out = VmInt(1);
  return out;
}
_vm_data* NativeB(_vm_data* out, IScriptEngine*, int32_t, _vm_data*) {
  *out = VmInt(2);
  return out;
}

TEST(Registry, ReplacingAnObjectReleasesTheOldOneOnce) {
  int firstGone = 0;
  int secondGone = 0;
  auto* first = new Tracked(&firstGone);
  auto* second = new Tracked(&secondGone);
  ScriptRegistry registry;
  EXPECT_EQ(registry.SetObject("log", first), first);
  EXPECT_EQ(RefCountOf(first), 1);
  registry.SetObject("log", first);  // the same object: no count changes
  EXPECT_EQ(RefCountOf(first), 1);
  registry.SetObject("log", second);
  EXPECT_EQ(firstGone, 1);
  IScriptObject* found = nullptr;
  ASSERT_TRUE(registry.FindObject("log", &found));
  EXPECT_EQ(found, second);
  registry.ClearRegistry();
  EXPECT_EQ(secondGone, 1);
  EXPECT_FALSE(registry.FindObject("log", &found));
}

TEST(Registry, NamesAreExactAndNullIsARegisteredValue) {
  int gone = 0;
  {
    ScriptRegistry registry;
    registry.SetObject("Log", new Tracked(&gone));
    registry.SetObject("nothing", nullptr);
    // A non-null sentinel, so the check below shows that FindObject really wrote null.
    IScriptObject* found = reinterpret_cast<IScriptObject*>(1);
    EXPECT_TRUE(registry.FindObject("nothing", &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(registry.FindObject("log", &found));
    EXPECT_FALSE(registry.FindObject("never", &found));
    EXPECT_TRUE(registry.FindObject("Log", &found));
    // An absent name is the empty key.
    registry.SetObject(nullptr, nullptr);
    EXPECT_TRUE(registry.FindObject("", &found));
  }
  EXPECT_EQ(gone, 1);  // the registry released what it held when it went
}

TEST(Registry, NativesReplaceSilentlyAndLiveBesideObjects) {
  ScriptRegistry registry;
  registry.SetNative("echo", NativeA);
  registry.SetNative("echo", NativeB);
  // An object of the same name goes to the object table and leaves the native in place.
  registry.SetObject("echo", nullptr);
  NativeFunction function = nullptr;
  ASSERT_TRUE(registry.FindNative("echo", &function));
  EXPECT_EQ(function, &NativeB);
  EXPECT_FALSE(registry.FindNative("Echo", &function));
  IScriptObject* object = nullptr;
  EXPECT_TRUE(registry.FindObject("echo", &object));
}

}  // namespace

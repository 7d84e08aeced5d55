#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <climits>
#include <cstring>

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/script_string_impl.h"
#include "common/vm_data.h"

namespace {

// A script object that counts its own destruction and may own one value.
class Box : public IScriptObjectImpl {
 public:
  explicit Box(int* destroyed) : destroyed_(destroyed) {}
  ~Box() override { ++*destroyed_; }
  VmDataImpl content;

 private:
  int* destroyed_;
};

IScriptStringImpl* NewText(const char* text) {
  auto* s = new IScriptStringImpl;
  s->Assign(text);
  return s;
}

TEST(VmDataImpl, ConstructionCopyAndDestructionCountReferences) {
  sobject<IScriptStringImpl> s(NewText("x"));
  {
    VmDataImpl a(VmString(s.get()));
    EXPECT_EQ(RefCountOf(s.get()), 2);
    VmDataImpl b(a);
    EXPECT_EQ(RefCountOf(s.get()), 3);
    VmDataImpl c(MakeVm(VT_STRING, a.raw));
    EXPECT_EQ(RefCountOf(s.get()), 4);
  }
  EXPECT_EQ(RefCountOf(s.get()), 1);
  { VmDataImpl nullObject(VmNull()); }  // destroying a null object does nothing
  EXPECT_EQ(sizeof(VmDataImpl), 16u);
}

TEST(VmDataImpl, SettingTheHeldStringAgainKeepsItsCount) {
  sobject<IScriptStringImpl> s(NewText("x"));
  VmDataImpl v(VmString(s.get()));
  v = MakeVm(VT_STRING, v.raw);
  v = VmString(s.get());
  EXPECT_EQ(RefCountOf(s.get()), 2);
}

TEST(VmDataImpl, ReplacingAnObjectReleasesIt) {
  int destroyed = 0;
  sobject<IScriptStringImpl> s(NewText("x"));
  VmDataImpl v(VmObject(new Box(&destroyed)));
  v = VmString(s.get());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(RefCountOf(s.get()), 2);
  v = VmInt(4);
  EXPECT_EQ(RefCountOf(s.get()), 1);
  EXPECT_EQ(v.i, 4);
}

TEST(VmDataImpl, AValueMayTakeWhatOnlyItsOldObjectKeepsAlive) {
  int destroyed = 0;
  auto* outer = new Box(&destroyed);
  auto* inner = new Box(&destroyed);
  outer->content = VmObject(inner);
  VmDataImpl v(VmObject(outer));
  v = outer->content;  // the outer box goes; the inner one must survive it
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(v.o, inner);
  EXPECT_EQ(RefCountOf(inner), 1);

  // The same when moving from a value that the old object owns.
  auto* innermost = new Box(&destroyed);
  inner->content = VmObject(innermost);
  v = std::move(inner->content);
  EXPECT_EQ(destroyed, 2);
  ASSERT_EQ(v.o, innermost);
  EXPECT_EQ(RefCountOf(innermost), 1);
}

}  // namespace

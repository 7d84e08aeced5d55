/*
 * Checks reference counting on script objects and on components held by sobject, and the object
 * arrays that keep one reference per slot. Tracked and Owner add one to a caller's integer as they
 * are destroyed, so each test sees exactly how many objects went and when.
 */
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include "common/counted.h"
#include "common/objarray.h"
#include "common/script_object_impl.h"

namespace {

// A component that records its own destruction.
class Tracked : public sobject_base {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

class TrackedObject : public IScriptObjectImpl {
 public:
  explicit TrackedObject(int* destroyed) : destroyed_(destroyed) {}
  ~TrackedObject() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Counted, ScriptObjectCountsFromZero) {
  int destroyed = 0;
  auto* o = new TrackedObject(&destroyed);
  // A new script object starts at no references; Unref lowers the count without destroying, even
  // at zero, while Release at zero destroys.
  EXPECT_EQ(RefCountOf(o), 0);
  EXPECT_EQ(o->AddRef(), 1);
  EXPECT_EQ(o->AddRef(), 2);
  EXPECT_EQ(o->Unref(), 1);  // gives up a reference without destroying
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(o->Unref(), 0);
  EXPECT_EQ(destroyed, 0);
  o->AddRef();
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(Counted, HolderTakesAndDropsExactlyOneReference) {
  int destroyed = 0;
  auto* t = new Tracked(&destroyed);
  {
    // Taking the raw pointer raises its count from zero to one.
    sobject<Tracked> a(t);
    EXPECT_EQ(t->RefCount(), 1);
    sobject<Tracked> b = a;
    EXPECT_EQ(t->RefCount(), 2);
    a = t;  // self-assignment of the pointer already held touches nothing
    EXPECT_EQ(t->RefCount(), 2);
    b.Reset();
    EXPECT_EQ(t->RefCount(), 1);
  }
  // Leaving the block drops the last reference, a's, so t goes.
  EXPECT_EQ(destroyed, 1);
}

TEST(Counted, HolderAssignedAnotherReleasesTheOld) {
  int destroyedA = 0, destroyedB = 0;
  auto* b = new Tracked(&destroyedB);
  sobject<Tracked> holder(new Tracked(&destroyedA));
  holder = b;
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(b->RefCount(), 1);
  holder.Reset();
  EXPECT_EQ(destroyedB, 1);
}

// A component that owns one other component, as a body owns its children.
class Owner : public Tracked {
 public:
  Owner(int* destroyed, Tracked* child) : Tracked(destroyed), child_(child) {}
  Tracked* child() const { return child_.get(); }
  sobject<Tracked>& childHolder() { return child_; }

 private:
  sobject<Tracked> child_;
};

TEST(Counted, HolderMayBeGivenWhatOnlyItsOldObjectKeepsAlive) {
  int destroyed = 0;
  sobject<Tracked> holder(new Owner(&destroyed, new Tracked(&destroyed)));
  Tracked* child = static_cast<Owner*>(holder.get())->child();
  // The child's only reference is the owner's, so the holder has to take its own reference to the
  // child before it lets the owner go; destroyed at 1 shows that only the owner went.
  holder = child;  // the owner goes; the child must survive it
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(child->RefCount(), 1);

  // Moving from a holder that the old object owns.
  sobject<Tracked> other(new Owner(&destroyed, new Tracked(&destroyed)));
  // The moved-from holder lives inside the object being released, so the pointer has to be out of
  // it before the owner goes.
  other = std::move(static_cast<Owner*>(other.get())->childHolder());
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(other->RefCount(), 1);
}

TEST(ObjArray, GrowthRuleAndOneReferencePerSlot) {
  int destroyed = 0;
  sobjarray<Tracked> array;
  struct Step { int size; uint32_t capacity; };
  // Size and capacity after each size is reached: for example, the seventh append grows 6 slots to
  // 9, and the tenth grows 9 to 13.
  const Step steps[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 6}, {6, 6}, {7, 9}, {10, 13}};
  std::vector<Tracked*> items;
  for (const Step& step : steps) {
    while (array.GetCount() < step.size) {
      items.push_back(new Tracked(&destroyed));
      array.Append(items.back());
    }
    EXPECT_EQ(array.GetCapacity(), step.capacity) << "size " << step.size;
  }
  for (Tracked* t : items) EXPECT_EQ(t->RefCount(), 1);
  // Cutting to 3 releases the 7 objects past it, each destroyed because its only reference was the
  // slot's; Clear then releases the last 3 and gives up the storage.
  array.SetSize(3);
  EXPECT_EQ(destroyed, 7);
  EXPECT_EQ(array.GetCapacity(), 13u);  // storage is kept
  array.Clear();
  EXPECT_EQ(destroyed, 10);
  EXPECT_EQ(array.GetCapacity(), 0u);
}

TEST(ObjArray, RemovalKeepsOrderAndTakesFirstOccurrence) {
  int destroyed = 0;
  xobjarray<Tracked> array;
  auto* a = new Tracked(&destroyed);
  auto* b = new Tracked(&destroyed);
  array.Append(a);
  array.Append(b);
  array.Append(a);
  // An index equal to the count is out of range and is ignored.
  array.RemoveAt(3);  // at count: nothing
  EXPECT_EQ(array.GetCount(), 3);
  auto* stranger = new Tracked(&destroyed);
  sobject<Tracked> keep(stranger);
  // Removing an object that is not in the array changes nothing; keep holds the stranger's only
  // reference.
  array.Remove(stranger);
  EXPECT_EQ(array.GetCount(), 3);
  // Only the first a goes, leaving b and then a.
  array.Remove(a);
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array[0], b);
  EXPECT_EQ(array[1], a);
  EXPECT_EQ(a->RefCount(), 1);
  array.RemoveFirst();
  EXPECT_EQ(destroyed, 1);  // b had only the array's reference
}

TEST(ObjArray, ShrinkWithoutStorageOnlySetsCount) {
  sobjarray<Tracked> array;
  array.SetSize(0);
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 0u);
}

}  // namespace

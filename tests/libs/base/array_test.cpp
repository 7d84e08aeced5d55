/*
 * Drives the script array type the way the engine does: by named calls and properties through the
 * base_test helpers, by index reads and stores, through the collection and iterator interface, and
 * through the engine's call-free element access. An IArrayImpl built with no argument acts as the
 * class object, which counts but refuses every method until Create makes an instance. NewInstance
 * builds one with true and serves wherever a created array is needed. Probe objects, whose counts
 * RefCountOf reads, show how many references an array holds. Failures are checked by the message
 * of the thrown exception, read with ErrorOf.
 */
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <cstdio>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "tests/libs/base/base_test_support.h"
#include "tests/libs/base/scripted_object.h"

using namespace base_test;

namespace {

// An object that counts its references, to see what an array holds.
class Probe : public ScriptObjectBase<IScriptObject> {};

sobject<IArrayImpl> NewInstance() { return sobject<IArrayImpl>(new IArrayImpl(true)); }

VmDataImpl Obj(IScriptObject* o) { return VmDataImpl(VmObject(o)); }

// Reads each element through the index operation and then its text, the same path a script index
// takes.
std::vector<std::string> Texts(IArrayImpl* a) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < a->GetCount(); ++i) texts.push_back(Text(GetIndex(a, VmInt(i))));
  return texts;
}

// The class object reads Count as 0, while every named method, even a null name, fails with "array
// must be created".
TEST(Array, ClassObjectCountsButRefusesMethodsUntilCreated) {
  sobject<IArrayImpl> cls(new IArrayImpl);
  EXPECT_EQ(GetProperty(cls.get(), "Count").i, 0);
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), "Add", {VmInt(1)}); }), "array must be created");
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), "Clear"); }), "array must be created");
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), nullptr); }), "array must be created");
  // Other libraries fill class objects through the collection operation.
  cls->Add(VmInt(7));
  EXPECT_EQ(GetIndex(cls.get(), VmInt(0)).i, 7);

  // Create returns a new, empty instance. Add returns the array itself and appends its arguments
  // in order. Create on an instance makes yet another array rather than returning itself.
  VmDataImpl made = CallMethod(cls.get(), "Create");
  auto* instance = static_cast<IArrayImpl*>(made.o);
  EXPECT_EQ(instance->GetCount(), 0);
  VmDataImpl added = CallMethod(instance, "Add", {VmInt(1), Str("b")});
  EXPECT_EQ(added.o, instance);
  EXPECT_EQ(Texts(instance), (std::vector<std::string>{"1", "b"}));

  VmDataImpl another = CallMethod(instance, "Create");
  EXPECT_NE(another.o, instance);
  EXPECT_EQ(static_cast<IArrayImpl*>(another.o)->GetCount(), 0);
}

// Names match case exactly, and an unknown method is reported with "()" after its name.
TEST(Array, UnknownMembersAreNamedInTheMessage) {
  auto a = NewInstance();
  EXPECT_EQ(ErrorOf([&] { GetProperty(a.get(), "count"); }), "Array.count not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(a.get(), "Size"); }), "Array.Size() not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(a.get(), "ToString"); }), "Array.ToString() not implement!");
  a->SetProp("Count", VmInt(9));  // writes are ignored
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(a->IsCollection(), 1);
  EXPECT_EQ(a->IsEnumable(), 1);
}

// Each key becomes an int before indexing. Text parses its leading digits after blanks and is 0
// when it has none, doubles truncate, true is 1, a long keeps its low 32 bits (2^32+2 reads 2),
// and a null object is 0.
TEST(Array, IndexValuesGoThroughTheIntegerRule) {
  auto a = NewInstance();
  CallMethod(a.get(), "Add", {Str("zero"), Str("one"), Str("two")});
  struct Case { const char* name; VmDataImpl key; const char* expected; };
  const Case cases[] = {
      {"int", VmInt(1), "one"},
      {"numeric text", Str("2"), "two"},
      {"double truncates", VmDouble(2.9), "two"},
      {"text that is no number is 0", Str("x"), "zero"},
      {"leading blanks and trailing junk", Str("  1abc"), "one"},
      {"bool true is 1", VmBool(true), "one"},
      {"long keeps its low 32 bits", VmLong((int64_t(1) << 32) + 2), "two"},
      {"null object is 0", VmNull(), "zero"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(GetIndex(a.get(), c.key)), c.expected) << c.name;

  // Stores follow the same rule, so text "1" replaces element 1.
  a->SetArrayProp(Str("1"), VmInt(11));
  EXPECT_EQ(Texts(a.get()), (std::vector<std::string>{"zero", "11", "two"}));
}

TEST(Array, OutOfRangeIndexFailsAndLeavesTheArrayAlone) {
  auto a = NewInstance();
  a->Add(VmInt(1));
  // On a one-element array, reads and stores at -1, 1 and 1000 throw "out of bound(array)" and
  // Each throws "out of array bound"; the element stays.
  for (int32_t bad : {-1, 1, 1000}) {
    EXPECT_EQ(ErrorOf([&] { GetIndex(a.get(), VmInt(bad)); }), "out of bound(array)") << bad;
    EXPECT_EQ(ErrorOf([&] { a->SetArrayProp(VmInt(bad), VmInt(5)); }), "out of bound(array)");
    _vm_data out;
    EXPECT_EQ(ErrorOf([&] { a->Each(&out, VmInt(bad)); }), "out of array bound") << bad;
  }
  a->Remove(VmInt(5));  // the collection's remove ignores a bad index
  a->Remove(VmInt(-1));
  EXPECT_EQ(Texts(a.get()), (std::vector<std::string>{"1"}));
  // The collection's Remove applies the integer rule too, so text "0" removes element 0.
  a->Remove(Str("0"));
  EXPECT_EQ(a->GetCount(), 0);
}

// The engine's in-place reads and stores take only what they can do without effect
// and leave every other case, failures included, to the index operations.
TEST(Array, PeekAndPlainElementTakeOnlyIntIndexesInRangeOverPlainElements) {
  sobject<Probe> probe(new Probe);
  auto a = NewInstance();
  a->Add(VmInt(7));
  a->Add(VmObject(probe.get()));
  a->Add(VmNull());
  // PeekElement gives a pointer only for an int key within 0..count-1. Negative, past-the-end,
  // text and double keys all give null, even where the index rule would accept them.
  ASSERT_NE(a->PeekElement(VmInt(0)), nullptr);
  EXPECT_EQ(a->PeekElement(VmInt(0))->i, 7);
  EXPECT_EQ(a->PeekElement(VmInt(1))->o, probe.get());
  for (const VmDataImpl& key : {VmDataImpl(VmInt(-1)), VmDataImpl(VmInt(3)), VmDataImpl(Str("0")),
                                VmDataImpl(VmDouble(0.0))}) {
    EXPECT_EQ(a->PeekElement(key), nullptr);
    EXPECT_EQ(a->PlainElement(key), nullptr);
  }
  *a->PlainElement(VmInt(0)) = VmDouble(1.5);
  *a->PlainElement(VmInt(2)) = VmInt(3);  // a null object holds nothing
  // Over an object a store would release it: left to the index operation.
  EXPECT_EQ(a->PlainElement(VmInt(1)), nullptr);
  // The probe still has two references, its own and the array's, because the object element was
  // left alone.
  EXPECT_EQ(RefCountOf(probe.get()), 2);
  EXPECT_EQ(Texts(a.get())[0], "1.5");
  EXPECT_EQ(GetIndex(a.get(), VmInt(2)).i, 3);
  // Arrays do not find elements by text: the caller makes the key a string.
  EXPECT_EQ(a->PeekTextElement("0", 1), nullptr);
  EXPECT_FALSE(a->StoreTextElement("0", 1, VmInt(1)));
}

// The row the engine reads without a call finds exactly what PeekElement and
// PlainElement find, and a walk on it what the iterator at that place finds, after
// every change of the elements' room or count and while a released element's end runs.
TEST(Array, RowFindsWhatPeekElementFindsAfterEveryChange) {
  sobject<Probe> probe(new Probe);
  auto a = NewInstance();
  EXPECT_TRUE(a->WalksElementRow());
  EXPECT_TRUE(sobject<IArrayImpl>(new IArrayImpl)->WalksElementRow());
  // Only a made array lets the engine take its Add and Count: the class object's Add fails.
  EXPECT_TRUE(a->IsRowList());
  EXPECT_EQ(RowListOf(a.get()), static_cast<IScriptCollection*>(a.get()));
  EXPECT_FALSE(sobject<IArrayImpl>(new IArrayImpl)->IsRowList());
  // For every index from -1 to count+1, the engine's row lookups must return the very pointers
  // that PeekElement and PlainElement return. From 0 on, a null RowRecord must match IsEnd, and a
  // non-null one must match the value Each yields, compared by type and raw payload.
  const auto expectRowAgrees = [&](const char* step) {
    EXPECT_EQ(static_cast<int32_t>(a->RowCount()), GetProperty(a.get(), "Count").i) << step;
    for (int32_t i = -1; i <= a->GetCount() + 1; ++i) {
      EXPECT_EQ(a->ElementAt(VmInt(i)), a->PeekElement(VmInt(i))) << step << " " << i;
      EXPECT_EQ(a->PlainElementAt(VmInt(i)), a->PlainElement(VmInt(i))) << step << " " << i;
      EXPECT_EQ(a->RowElementAt(VmInt(i)), a->PeekElement(VmInt(i))) << step << " " << i;
      if (i < 0) continue;
      const _vm_data* walked = a->RowRecord(static_cast<uint32_t>(i));
      EXPECT_EQ(walked == nullptr, a->IsEnd(VmInt(i))) << step << " " << i;
      if (!walked) continue;
      _vm_data each;
      a->Each(&each, VmInt(i));
      EXPECT_TRUE(each.type == walked->type && each.raw == walked->raw) << step << " " << i;
    }
  };
  expectRowAgrees("empty");
  for (int32_t i = 0; i < 40; ++i) a->Add(VmInt(i));  // moves to larger rooms on the way
  a->Add(VmObject(probe.get()));
  expectRowAgrees("grown");
  // 0..39 plus the probe make 41 elements. Removing index 0 and then the value 39 leaves 1..38 and
  // the probe, so 38 sits at 37 and the probe at 38.
  a->Remove(VmInt(0));
  expectRowAgrees("removed by index");
  CallMethod(a.get(), "Remove", {VmInt(39)});
  expectRowAgrees("removed by value");
  EXPECT_EQ(a->ElementAt(VmInt(37))->i, 38);
  EXPECT_EQ(a->ElementAt(VmInt(38))->o, probe.get());
  a->Clear();
  expectRowAgrees("cleared");

  // An element's end that looks back sees the array already without it.
  int32_t countSeen = -1;
  const _vm_data* firstSeen = nullptr;
  IArrayImpl* raw = a.get();
  a->Add(VmInt(5));
  // The scripted element's callback records the count and element 1 while Remove(1) releases it.
  // The checks expect a count of 1 and no element 1, so the array has already shrunk.
  a->Add(Obj(new ScriptedObject("s", {}, [&] {
    countSeen = raw->GetCount();
    firstSeen = raw->ElementAt(VmInt(1));
  })));
  a->Remove(VmInt(1));
  EXPECT_EQ(countSeen, 1);
  EXPECT_EQ(firstSeen, nullptr);
  expectRowAgrees("removed while looked at");
}

// Only OP_ADD is offered. It appends the operand and yields the array itself, so chained additions
// keep filling the same array.
TEST(Array, PlusAppendsAndYieldsTheSameArray) {
  auto a = NewInstance();
  EXPECT_EQ(a->CanOperate(OP_ADD), 1);
  EXPECT_EQ(a->CanOperate(OP_SUB), 0);
  _vm_data first, second;
  a->Operate(&first, OP_ADD, VmInt(1));
  ASSERT_EQ(first.o, a.get());
  static_cast<IArrayImpl*>(first.o)->Operate(&second, OP_ADD, VmInt(2));
  EXPECT_EQ(second.o, a.get());
  EXPECT_EQ(Texts(a.get()), (std::vector<std::string>{"1", "2"}));
}

// Remove by value needs the same type and payload. Text "1" and int 1 differ, as do long 7 and int
// 7; objects match only the very object, texts match by content and only the first goes. The empty
// value never matches, but null objects match. Remove returns 1 either way. Of twelve elements
// nine go, leaving three.
TEST(Array, RemoveMatchesTypeAndPayloadFirstOnly) {
  sobject<Probe> probe(new Probe), other(new Probe);
  auto a = NewInstance();
  CallMethod(a.get(), "Add",
             {VmInt(1), Str("1"), Obj(probe.get()), Obj(other.get()), VmDouble(1.5), VmChar('x'),
              VmBool(true), VmLong(7), Str("dup"), Str("dup"), VmDataImpl(), VmNull()});
  struct Case { const char* name; VmDataImpl arg; int removed; };
  const Case cases[] = {
      {"text 1 leaves int 1 alone but removes text 1", Str("1"), 1},
      {"text 1 again finds nothing", Str("1"), 0},
      {"int 1", VmInt(1), 1},
      {"the very object only", Obj(probe.get()), 1},
      {"double", VmDouble(1.5), 1},
      {"char", VmChar('x'), 1},
      {"bool", VmBool(true), 1},
      {"long 7, not int 7", VmInt(7), 0},
      {"long", VmLong(7), 1},
      {"first of two equal texts", Str("dup"), 1},
      {"the empty value is never equal", VmDataImpl(), 0},
      {"null objects are equal", VmNull(), 1},
  };
  for (const Case& c : cases) {
    int32_t before = a->GetCount();
    VmDataImpl result = CallMethod(a.get(), "Remove", {c.arg});
    EXPECT_EQ(result.i, 1);
    EXPECT_EQ(before - a->GetCount(), c.removed) << c.name;
  }
  EXPECT_EQ(a->GetCount(), 3);  // other, one "dup", the empty value
  EXPECT_EQ(GetIndex(a.get(), VmInt(0)).o, other.get());
}

// Each stored object adds one reference, taking the probe from 1 to 3. Overwriting element 0 with
// an int releases one, and Clear returns 1 and releases the rest.
TEST(Array, HoldsOneReferencePerStoredObject) {
  sobject<Probe> probe(new Probe);
  auto a = NewInstance();
  a->Add(VmObject(probe.get()));
  a->Add(VmObject(probe.get()));
  EXPECT_EQ(RefCountOf(probe.get()), 3);
  a->SetArrayProp(VmInt(0), VmInt(0));
  EXPECT_EQ(RefCountOf(probe.get()), 2);
  EXPECT_EQ(CallMethod(a.get(), "Clear").i, 1);
  EXPECT_EQ(RefCountOf(probe.get()), 1);
  EXPECT_EQ(a->GetCount(), 0);
}

// Element texts join with no separator: 1, a, nothing for the null object, 0.5, and 0 for false.
TEST(Array, TextFormJoinsElementTexts) {
  auto a = NewInstance();
  EXPECT_EQ(TextForm(a.get()), "");
  CallMethod(a.get(), "Add", {VmInt(1), Str("a"), VmNull(), VmDouble(0.5), VmBool(false)});
  EXPECT_EQ(TextForm(a.get()), "1a0.50");
}

// Writes a pointer with %p, the form the expected texts use for an array met again.
std::string AddressOf(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

// An array met again while its own text is being built shows as its address: self inside self, and
// a at its second visit through b.
TEST(Array, ArrayInsideItselfShowsThereByItsAddress) {
  auto self = NewInstance();
  CallMethod(self.get(), "Add", {VmInt(1), Obj(self.get()), Str("x")});
  EXPECT_EQ(TextForm(self.get()), "1" + AddressOf(self.get()) + "x");

  auto a = NewInstance();
  auto b = NewInstance();
  CallMethod(a.get(), "Add", {Str("a"), Obj(b.get())});
  CallMethod(b.get(), "Add", {Str("b"), Obj(a.get())});
  EXPECT_EQ(TextForm(a.get()), "ab" + AddressOf(a.get()));
  EXPECT_EQ(TextForm(b.get()), "ba" + AddressOf(b.get()));

  // Held twice side by side is no loop: both copies show their elements.
  auto twice = NewInstance();
  CallMethod(twice.get(), "Add", {Obj(b.get()), Obj(b.get())});
  EXPECT_EQ(TextForm(twice.get()), "ba" + AddressOf(b.get()) + "ba" + AddressOf(b.get()));

  self->Clear();  // the loops would otherwise keep the arrays alive
  a->Clear();
}

// The walk checks IsEnd at every step, so the 3 added while visiting 1 is still reached.
TEST(Array, EachVisitsElementsAddedDuringTheWalk) {
  auto a = NewInstance();
  CallMethod(a.get(), "Add", {VmInt(1), VmInt(2)});
  std::vector<int> seen;
  _vm_data it;
  a->Iterator(&it);
  while (!a->IsEnd(it)) {
    _vm_data v;
    a->Each(&v, it);
    seen.push_back(v.i);
    if (v.i == 1) a->Add(VmInt(3));
    _vm_data next;
    a->NextIterator(&next, it);
    it = next;
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// RemoveIterator drops element 1 while the iterator stays put; NextIterator then passes over the 2
// that slid into its place and lands on 3.
TEST(Array, RemovingDuringTheWalkSkipsTheNextElement) {
  auto a = NewInstance();
  CallMethod(a.get(), "Add", {VmInt(1), VmInt(2), VmInt(3)});
  std::vector<int> seen;
  _vm_data it;
  for (a->Iterator(&it); !a->IsEnd(it); a->NextIterator(&it, it)) {
    _vm_data v;
    a->Each(&v, it);
    seen.push_back(v.i);
    if (v.i == 1) a->RemoveIterator(it);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  EXPECT_EQ(Texts(a.get()), (std::vector<std::string>{"2", "3"}));
}

}  // namespace

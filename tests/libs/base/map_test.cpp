/*
 * Exercises IMapImpl, the script map, through the helpers of base_test_support. It covers class
 * objects against instances, keys reduced to their text so that equal texts share one entry, and
 * iteration in signed byte order of the key. It also checks the value references the map takes and
 * gives back. Iterators come from Iterator or Find and move with NextIterator, which advances the
 * iterator passed in; Each, GetKey and RemoveIterator work on the entry it stands on. Later tests
 * cover byte-sized text keys, key strings made on demand, and the walk row that Iterator builds
 * and shares until the entries change, also across threads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "tests/support/ref_count.h"

#include "common/counted.h"
#include "libs/base/map_object.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

// An object with no members of its own, stored as a map value only so that its reference count
// shows when the map takes and releases it.
class Probe : public ScriptObjectBase<IScriptObject> {};

// The true argument gives an instance; a default-constructed IMapImpl is the class object, which
// refuses properties and methods as the first test shows.
sobject<IMapImpl> NewInstance() { return sobject<IMapImpl>(new IMapImpl(true)); }

// Walks the map as the engine's each does and gives the values' texts.
std::vector<std::string> Walk(IMapImpl* m) {
  std::vector<std::string> seen;
  _vm_data first;
  // Iterator writes the start position into first and returns it; the walk keeps its own
  // VmDataImpl and stops at IsEnd, which holds at once for an empty map.
  VmDataImpl it(*m->Iterator(&first));
  while (!m->IsEnd(it)) {
    _vm_data v;
    seen.push_back(Text(*m->Each(&v, it)));
    _vm_data next;
    // Here the returned iterator is taken back into it, while Keys relies on NextIterator moving
    // the iterator it is given; both walks must give the same order.
    it = *m->NextIterator(&next, it);
  }
  return seen;
}

// Gives the key texts in walk order, checked against Walk in the ordering tests.
std::vector<std::string> Keys(IMapImpl* m) {
  std::vector<std::string> keys;
  _vm_data first;
  VmDataImpl it(*m->Iterator(&first));
  // The value NextIterator writes into first is not used: the loop relies on it advancing it in
  // place, and GetKey then reads the key of the entry it stands on.
  for (; !m->IsEnd(it); m->NextIterator(&first, it)) keys.push_back(TextOf(m->GetKey(it)));
  return keys;
}

// A map made without the instance flag refuses every named property and method, and also a call
// with no name, with one message; index reads, writes and the walk still work on it, and Create is
// the way to an instance.
TEST(Map, ClassObjectRefusesMembersButTakesIndexAndIteration) {
  sobject<IMapImpl> cls(new IMapImpl);
  const std::string refused = "non instanced map object";
  EXPECT_EQ(ErrorOf([&] { GetProperty(cls.get(), "Count"); }), refused);
  EXPECT_EQ(ErrorOf([&] { cls->SetProp("Count", VmInt(1)); }), refused);
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), "Exists", {Str("a")}); }), refused);
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), nullptr); }), refused);

  cls->SetArrayProp(Str("a"), VmInt(1));
  EXPECT_EQ(GetIndex(cls.get(), Str("a")).i, 1);
  EXPECT_EQ(Walk(cls.get()), (std::vector<std::string>{"1"}));

  VmDataImpl made = CallMethod(cls.get(), "Create");
  auto* instance = static_cast<IMapImpl*>(made.o);
  // Exists answers false instead of the refusal, so the object Create gave is an instance; its own
  // Create makes yet another object.
  EXPECT_EQ(CallMethod(instance, "Exists", {Str("a")}).b, false) << "the class object would refuse";
  EXPECT_EQ(GetProperty(instance, "Count").i, 0);
  EXPECT_NE(CallMethod(instance, "Create").o, instance);
}

TEST(Map, MembersAndTheirFailures) {
  auto m = NewInstance();
  m->SetProp("Anything", VmInt(1));  // ignored once created
  // Member names match case exactly, so count is not Count.
  EXPECT_EQ(ErrorOf([&] { GetProperty(m.get(), "count"); }), "Map.count not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(m.get(), "Keys"); }), "Map.Keys() not implement!");
  // Exists with no argument fails with missing arg, while Exists of an absent key below only
  // answers false; reading that key by index throws out of bound(map).
  EXPECT_EQ(ErrorOf([&] { CallMethod(m.get(), "Exists"); }), "missing arg");
  EXPECT_EQ(ErrorOf([&] { m->Add(VmInt(1)); }), "Map.Add() not implement!");
  EXPECT_EQ(ErrorOf([&] { m->Remove(VmInt(1)); }), "Map.Remove() not implement!");
  EXPECT_EQ(ErrorOf([&] { GetIndex(m.get(), Str("never")); }), "out of bound(map)");
  EXPECT_FALSE(CallMethod(m.get(), "Exists", {Str("never")}).b);
  EXPECT_EQ(m->IsCollection(), 1);
  EXPECT_EQ(m->IsEnumable(), 1);
}

// Keys are turned into text before the lookup, so int 7, long 7, double 7 and the text 7 all land
// on one entry.
TEST(Map, KeysAreTextFormsSoEqualTextsShareOneEntry) {
  auto m = NewInstance();
  struct Case { const char* name; VmDataImpl key; };
  const Case sevens[] = {
      {"int", VmInt(7)}, {"long", VmLong(7)}, {"double", VmDouble(7)}, {"text", Str("7")}};
  int value = 0;
  // Values 1 to 4 are written in turn over the same entry, so every key form then reads 4 and the
  // count stays 1.
  for (const Case& c : sevens) m->SetArrayProp(c.key, VmInt(++value));
  EXPECT_EQ(m->GetCount(), 1);
  for (const Case& c : sevens) EXPECT_EQ(GetIndex(m.get(), c.key).i, 4) << c.name;

  // Ints are written as text in place; they meet the entries of the same texts.
  const Case negatives[] = {{"int", VmInt(INT32_MIN)}, {"text", Str("-2147483648")}};
  // INT32_MIN as an int and its decimal text share one entry; the text case is written last, so
  // reading with a long of the same value gives text.
  for (const Case& c : negatives) m->SetArrayProp(c.key, Str(c.name));
  EXPECT_EQ(Text(GetIndex(m.get(), VmLong(INT32_MIN))), "text");
  m->SetArrayProp(VmInt(-3), VmInt(-3));
  EXPECT_EQ(GetIndex(m.get(), Str("-3")).i, -3);
  // The three entries now are 7, -2147483648 and -3.
  EXPECT_EQ(m->GetCount(), 3);

  // A null key has the text form of the empty string, so null, a default VmDataImpl and the empty
  // string all read the same, fourth entry.
  m->SetArrayProp(VmNull(), Str("empty"));
  EXPECT_EQ(Text(GetIndex(m.get(), VmDataImpl())), "empty");
  EXPECT_EQ(Text(GetIndex(m.get(), Str(""))), "empty");
  EXPECT_TRUE(CallMethod(m.get(), "Exists", {VmNull()}).b);
  EXPECT_EQ(GetProperty(m.get(), "Count").i, 4);
}

// Keys are ordered by comparing bytes as signed values, so a byte of 0x80 or more, such as a GBK
// lead byte, sorts before any ASCII byte. For a with a中, the byte after a is negative, so a中 comes
// first, while ab comes after a. The empty key comes first of all; the longer cases check order
// decided beyond the first eight bytes.
TEST(Map, IterationFollowsSignedByteOrder) {
  struct Case { const char* name; std::vector<const char*> written; std::vector<std::string> order; };
  const Case cases[] = {
      {"empty key first", {"b", "a", ""}, {"", "a", "b"}},
      {"GBK lead bytes before ASCII", {"abc", "中文", "Z"}, {"中文", "Z", "abc"}},
      {"a prefix sorts before an ASCII continuation", {"ab", "a"}, {"a", "ab"}},
      {"a prefix sorts after a GBK continuation", {"a", "a中"}, {"a中", "a"}},
      {"keys alike in their first eight bytes", {"abcdefgh2", "abcdefgh", "abcdefgh1"},
       {"abcdefgh", "abcdefgh1", "abcdefgh2"}},
      {"a GBK byte past the first eight", {"abcdefgh", "abcdefgh中"}, {"abcdefgh中", "abcdefgh"}},
      {"the empty key before eight 0x80 bytes", {"\x80\x80\x80\x80\x80\x80\x80\x80", ""},
       {"", "\x80\x80\x80\x80\x80\x80\x80\x80"}},
  };
  // Each case starts from a fresh map, and the key walk and the value walk must both give the
  // expected order, since every value equals its key.
  for (const Case& c : cases) {
    auto m = NewInstance();
    for (const char* key : c.written) m->SetArrayProp(Str(key), Str(key));
    EXPECT_EQ(Keys(m.get()), c.order) << c.name;
    EXPECT_EQ(Walk(m.get()), c.order) << c.name;
  }
}

TEST(Map, RewritingAKeyKeepsOneEntryAndReleasesTheOldValue) {
  sobject<Probe> probe(new Probe);
  auto m = NewInstance();
  m->SetArrayProp(Str("k"), VmObject(probe.get()));
  // One count is held by probe and one by the map's entry.
  EXPECT_EQ(RefCountOf(probe.get()), 2);
  // Overwriting the entry releases the old value at once and adds no second entry.
  m->SetArrayProp(Str("k"), VmInt(2));
  EXPECT_EQ(RefCountOf(probe.get()), 1);
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_EQ(GetIndex(m.get(), Str("k")).i, 2);
  // Clear releases stored values too, back to the single count held by probe.
  m->SetArrayProp(Str("k"), VmObject(probe.get()));
  m->Clear();
  EXPECT_EQ(RefCountOf(probe.get()), 1);
  EXPECT_EQ(m->GetCount(), 0);
}

TEST(Map, IteratorsAndValuesThatAreNoIterators) {
  auto m = NewInstance();
  _vm_data out;
  // An iterator of an empty map is at its end at once and stays there after NextIterator; it is a
  // _mapIterator object that answers 0 to every kind flag.
  VmDataImpl atEnd(*m->Iterator(&out));
  EXPECT_TRUE(m->IsEnd(atEnd));
  m->NextIterator(&out, atEnd);
  EXPECT_TRUE(m->IsEnd(atEnd));  // stays at the end
  EXPECT_STREQ(atEnd.o->GetTypeName(), "_mapIterator");
  EXPECT_EQ(atEnd.o->IsObject() + atEnd.o->IsCollection() + atEnd.o->IsEnumable() +
                atEnd.o->IsUserObject(),
            0);

  m->SetArrayProp(Str("a"), VmInt(1));
  // A value that is no iterator is treated as the end: NextIterator hands it back as it was, Each
  // writes a null object, GetKey gives null and RemoveIterator removes nothing.
  VmDataImpl notIterator = VmInt(0);
  EXPECT_TRUE(m->IsEnd(notIterator));
  EXPECT_EQ(m->NextIterator(&out, notIterator)->i, 0);
  EXPECT_EQ(m->Each(&out, notIterator)->type, VT_OBJECT);
  EXPECT_EQ(out.o, nullptr);
  EXPECT_EQ(m->GetKey(notIterator), nullptr);
  m->RemoveIterator(notIterator);
  EXPECT_EQ(m->GetCount(), 1);
}

TEST(Map, FindPositionsAnIteratorAtAKey) {
  auto m = NewInstance();
  for (const char* key : {"a", "b", "c"}) m->SetArrayProp(Str(key), Str(key));
  _vm_data out;
  // Find writes an iterator standing on the key, from which the walk goes on in key order; an
  // absent key gives an iterator at the end.
  VmDataImpl it(*m->Find(&out, "b"));
  EXPECT_STREQ(TextOf(m->GetKey(it)), "b");
  m->NextIterator(&out, it);
  EXPECT_EQ(Text(*m->Each(&out, it)), "c");
  VmDataImpl missing(*m->Find(&out, "zz"));
  EXPECT_TRUE(m->IsEnd(missing));
  EXPECT_EQ(m->GetKey(missing), nullptr);
}

TEST(Map, RemovingDuringTheWalkVisitsEveryEntry) {
  auto m = NewInstance();
  for (const char* key : {"a", "b", "c", "d"}) m->SetArrayProp(Str(key), Str(key));
  std::vector<std::string> seen;
  _vm_data out;
  VmDataImpl it(*m->Iterator(&out));
  for (; !m->IsEnd(it); m->NextIterator(&out, it)) {
    std::string value = Text(*m->Each(&out, it));
    seen.push_back(value);
    // Removing the current entry leaves the iterator able to move on, so the walk still reaches c
    // and d and only the removed entries are gone afterwards.
    if (value == "a" || value == "b") m->RemoveIterator(it);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Keys(m.get()), (std::vector<std::string>{"c", "d"}));
}

TEST(Map, PeekAndPlainElementFindIntAndStringKeysOnly) {
  sobject<Probe> probe(new Probe);
  auto m = NewInstance();
  m->SetArrayProp(VmInt(7), VmInt(70));
  m->SetArrayProp(Str("s"), VmObject(probe.get()));
  // An int key is looked up by its text, so the entry of 7 is found both by the text 7 and by the
  // int 7.
  ASSERT_NE(m->PeekElement(Str("7")), nullptr);
  EXPECT_EQ(m->PeekElement(VmInt(7))->i, 70);
  EXPECT_EQ(m->PeekElement(Str("s"))->o, probe.get());
  // Missing keys fail in the index read; a double's text form is left to it too.
  EXPECT_EQ(m->PeekElement(VmInt(8)), nullptr);
  EXPECT_EQ(m->PeekElement(VmDouble(7)), nullptr);
  // PlainElement gives null for an absent key and for an entry holding an object, and taking it
  // changes no reference count, as the count of 2 below shows.
  EXPECT_EQ(m->PlainElement(VmInt(8)), nullptr);
  EXPECT_EQ(m->PlainElement(Str("s")), nullptr);
  EXPECT_EQ(RefCountOf(probe.get()), 2);
  *m->PlainElement(Str("7")) = VmInt(71);
  EXPECT_EQ(GetIndex(m.get(), VmInt(7)).i, 71);
  EXPECT_EQ(m->GetCount(), 2);
}

// Keys given as bytes are the keys their text makes: one entry per text, in the same
// order, the empty key included, and bytes past the size are not part of the key.
TEST(Map, TextKeysAddressTheEntriesOfTheirText) {
  sobject<Probe> probe(new Probe);
  auto m = NewInstance();
  m->SetArrayProp(VmInt(12), VmInt(1));
  // The size decides the key: 123 with size 2 is the key 12, so the value 2 replaces the 1 stored
  // through int 12 and the count does not grow.
  ASSERT_TRUE(m->StoreTextElement("123", 2, VmInt(2)));  // over the entry of 12
  ASSERT_TRUE(m->StoreTextElement("b", 1, VmObject(probe.get())));
  ASSERT_TRUE(m->StoreTextElement("", 0, VmInt(3)));
  ASSERT_TRUE(m->StoreTextElement("abcdefghij", 10, VmInt(4)));
  EXPECT_EQ(RefCountOf(probe.get()), 2);
  // Byte order puts the empty key first, and abcdefghij precedes b because a is below b.
  EXPECT_EQ(Keys(m.get()), (std::vector<std::string>{"", "12", "abcdefghij", "b"}));
  EXPECT_EQ(GetIndex(m.get(), VmInt(12)).i, 2);
  EXPECT_EQ(m->PeekTextElement("b", 1)->o, probe.get());
  EXPECT_EQ(m->PeekTextElement("", 0)->i, 3);
  EXPECT_EQ(m->PeekTextElement("abcdefghij", 10)->i, 4);
  // A prefix of a stored key is not found: lookups match whole keys of the given size.
  EXPECT_EQ(m->PeekTextElement("abcdefghi", 9), nullptr);
  EXPECT_EQ(m->PeekTextElement("c", 1), nullptr);
  ASSERT_TRUE(m->StoreTextElement("b", 1, VmInt(5)));  // the object is given back
  EXPECT_EQ(RefCountOf(probe.get()), 1);
}

// Keys of one length that differ in a single byte are distinct, wherever that byte lies:
// in the first eight, in the last eight that overlap them, or past sixteen.
TEST(Map, KeysDifferingInOneByteAreDistinctAtEveryLength) {
  // Lengths around 8 and 16 put the changed byte in the first eight bytes, in the last eight that
  // overlap them, or past sixteen; each length gets its own map with one key per position.
  for (size_t length : {1u, 8u, 9u, 12u, 15u, 16u, 17u, 24u, 25u, 40u}) {
    auto m = NewInstance();
    const std::string base(length, 'k');
    for (size_t at = 0; at < length; ++at) {
      std::string key = base;
      key[at] = 'x';
      m->SetArrayProp(VmString(sstring::FromView(key).get()), VmInt(static_cast<int32_t>(at)));
    }
    // One entry per position shows that no two of these keys were taken as equal.
    ASSERT_EQ(m->GetCount(), static_cast<int32_t>(length)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string key = base;
      key[at] = 'x';
      const sstring text = sstring::FromView(key);
      const _vm_data* found = m->PeekElement(VmString(text.get()));
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(found->i, static_cast<int32_t>(at)) << key;
      EXPECT_TRUE(CallMethod(m.get(), "Exists", {VmString(text.get())}).b) << key;
    }
    // The all-k key was never stored, so it must miss although it differs from every stored key in
    // one byte only.
    const sstring absent = sstring::FromView(base);
    EXPECT_EQ(m->PeekElement(VmString(absent.get())), nullptr) << length;
    EXPECT_FALSE(CallMethod(m.get(), "Exists", {VmString(absent.get())}).b) << length;
  }
}

// The byte compare itself, without the hash that keeps most unequal keys from reaching it.
TEST(Map, KeyBytesAreSameOnlyForEqualBytes) {
  // Length 0 compares two empty keys; every length checks equal bytes in distinct strings, one
  // extra byte, and one changed byte at each position.
  for (size_t length : {0u, 1u, 8u, 9u, 12u, 16u, 17u, 30u}) {
    const std::string base(length, 'k');
    EXPECT_TRUE(SameBytes(KeyBytes(base), KeyBytes(std::string(base)))) << length;
    EXPECT_FALSE(SameBytes(KeyBytes(base), KeyBytes(base + "k"))) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string other = base;
      other[at] = 'x';
      EXPECT_FALSE(SameBytes(KeyBytes(base), KeyBytes(other))) << length << " at " << at;
    }
  }
}

// A short key's string is made when a walk first asks for it, once, also when walks on
// several threads ask at the same moment; a long key keeps the string it was stored with.
TEST(Map, KeyStringsAreMadeOnceWhenWalksAskForThem) {
  auto m = NewInstance();
  const std::string longKey(40, 'k');
  sstring longText = sstring::FromView(longKey);
  m->SetArrayProp(VmString(longText.get()), VmInt(1));
  ASSERT_TRUE(m->StoreTextElement("short", 5, VmInt(2)));
  EXPECT_EQ(Keys(m.get()), (std::vector<std::string>{longKey, "short"}));
  std::vector<IScriptString*> seen(8, nullptr);
  std::vector<std::thread> walkers;
  _vm_data out;
  VmDataImpl last(*m->Find(&out, "short"));
  // Eight threads ask GetKey for the same entry, each writing its own slot of seen, and all must
  // get the same string object.
  for (auto& key : seen) walkers.emplace_back([&] { key = m->GetKey(last); });
  for (auto& walker : walkers) walker.join();
  for (IScriptString* key : seen) EXPECT_EQ(key, seen[0]);
  EXPECT_STREQ(TextOf(seen[0]), "short");
  VmDataImpl first(*m->Find(&out, longKey.c_str()));
  // The long key gives back the very string object it was stored with.
  EXPECT_EQ(m->GetKey(first), longText.get());
}

// Entries removed during a walk give their room to entries added later in it; the
// walk still follows the keys: an added key after the position is visited, one before
// it is not.
TEST(Map, EntriesAddedAfterRemovalsDuringAWalkKeepTheOrder) {
  auto m = NewInstance();
  for (const char* key : {"b1", "b2", "b3", "b4"}) m->SetArrayProp(Str(key), Str(key));
  std::vector<std::string> seen;
  _vm_data out;
  VmDataImpl it(*m->Iterator(&out));
  for (; !m->IsEnd(it); m->NextIterator(&out, it)) {
    std::string value = Text(*m->Each(&out, it));
    seen.push_back(value);
    if (value == "b1" || value == "b2") m->RemoveIterator(it);
    // After b2 is removed, a and b are added before the position, b25 between b2 and b3, and b5
    // past the end; of these the walk is expected to show only b5.
    if (value == "b2") {
      for (const char* key : {"a", "b", "b5", "b25"}) m->SetArrayProp(Str(key), Str(key));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5"}));
  EXPECT_EQ(Keys(m.get()), (std::vector<std::string>{"a", "b", "b25", "b3", "b4", "b5"}));
  // Lookups agree with the walk after removals and additions.
  for (const std::string& key : Keys(m.get())) EXPECT_EQ(Text(GetIndex(m.get(), Str(key.c_str()))), key);
  // The removed keys stay missing to both the text lookup and Exists.
  EXPECT_EQ(m->PeekTextElement("b1", 2), nullptr);
  EXPECT_FALSE(CallMethod(m.get(), "Exists", {Str("b2")}).b);
}

// A walk row shows the values in key order while the entries stay as they are: an
// overwritten value shows through it, a new key takes it away, and an iterator made
// with it finds its places in it after that.
TEST(Map, WalkRowStandsUntilTheEntriesChange) {
  auto m = NewInstance();
  for (const char* key : {"c", "a", "b"}) m->SetArrayProp(Str(key), Str(key));
  // No row exists before the first walk; Iterator makes one whose count pointers point at the
  // stored values in key order.
  EXPECT_EQ(m->ShownWalkRow(), nullptr);
  _vm_data out;
  VmDataImpl it(*m->Iterator(&out));
  const IScriptEnumable::WalkRow* row = m->ShownWalkRow();
  ASSERT_NE(row, nullptr);
  std::vector<std::string> shown;
  for (uint32_t i = 0; i < row->count; ++i) shown.push_back(Text(*row->first[i]));
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));

  // Overwriting a value keeps the row shown, and the new text shows through at place 1 because the
  // row points at the stored values.
  m->SetArrayProp(Str("b"), Str("B"));
  EXPECT_TRUE(m->ShowsWalkRow(row));
  EXPECT_EQ(Text(*row->first[1]), "B");
  VmDataImpl again(*m->Iterator(&out));
  EXPECT_TRUE(m->ShowsWalkRow(row)) << "an unchanged map shows the same row to the next walk";

  // A new key makes the row stale; WalkPlace then moves the iterator to the row's place 1, still
  // the entry b, NextIterator goes on in key order to the new bb, and place count is the end.
  m->SetArrayProp(Str("bb"), Str("bb"));
  EXPECT_FALSE(m->ShowsWalkRow(row));
  it = *m->WalkPlace(&out, it, 1);
  EXPECT_EQ(Text(*m->Each(&out, it)), "B");
  m->NextIterator(&out, it);
  EXPECT_EQ(Text(*m->Each(&out, it)), "bb");
  it = *m->WalkPlace(&out, it, row->count);
  EXPECT_TRUE(m->IsEnd(it));

  // The next walk builds a new row of four entries, and Clear drops it.
  VmDataImpl fresh(*m->Iterator(&out));
  ASSERT_NE(m->ShownWalkRow(), nullptr);
  EXPECT_NE(m->ShownWalkRow(), row);
  EXPECT_EQ(m->ShownWalkRow()->count, 4u);
  m->Clear();
  EXPECT_EQ(m->ShownWalkRow(), nullptr);
}

// Walks that start on several threads at once over a map nobody changes make one row.
TEST(Map, WalksOnSeveralThreadsShareOneRow) {
  // Each thread starts its own walk and sums the values through the row it is shown; all rows must
  // be one pointer and each sum 0 + 1 + ... + 49 = 1225.
  auto m = NewInstance();
  for (int i = 0; i < 50; ++i) m->SetArrayProp(VmInt(i), VmInt(i));
  std::vector<const IScriptEnumable::WalkRow*> rows(8, nullptr);
  std::vector<int64_t> sums(8, 0);
  std::vector<std::thread> walkers;
  for (size_t t = 0; t < rows.size(); ++t) {
    walkers.emplace_back([&, t] {
      _vm_data out;
      VmDataImpl it(*m->Iterator(&out));
      rows[t] = m->ShownWalkRow();
      for (uint32_t i = 0; i < rows[t]->count; ++i) sums[t] += rows[t]->first[i]->i;
    });
  }
  for (auto& walker : walkers) walker.join();
  for (size_t t = 0; t < rows.size(); ++t) {
    EXPECT_EQ(rows[t], rows[0]);
    EXPECT_EQ(sums[t], 49 * 50 / 2);
  }
}

// An iterator from another map is ignored by RemoveIterator, and neither map loses its entry.
TEST(Map, AnotherMapsIteratorRemovesNothing) {
  auto m = NewInstance(), other = NewInstance();
  m->SetArrayProp(Str("a"), VmInt(1));
  other->SetArrayProp(Str("a"), VmInt(2));
  _vm_data out;
  VmDataImpl foreign(*other->Iterator(&out));
  m->RemoveIterator(foreign);
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_EQ(other->GetCount(), 1);
}

}  // namespace

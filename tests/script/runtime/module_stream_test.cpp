/*
 * Tests mo_stream, the byte stream under module images: little-endian ints, masked texts, 16-byte
 * value blocks, counts and string-table names checked against the input, writes bounded by
 * capacity, and the trailing MD5. Failures are thrown as script exceptions and read back through
 * FailureOf as their descriptions, where "" means nothing was thrown. Written runs the same writer
 * twice, first over a null buffer to count bytes, then into a buffer of exactly that size, and
 * requires both passes to end at the same position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "module_image_support.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"

namespace {

using namespace imagetest;

constexpr const char* kLengthError = "unserial error,length error";
constexpr const char* kDataLengthError = "unserial error,data length error";

mo_stream Reading(const Bytes& bytes) {
  return mo_stream::OverInput(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Writes through a counting stream and a buffered one, which must agree on the size.
Bytes Written(const std::function<void(mo_stream&)>& write) {
  // A stream over a null buffer of capacity 0 only advances its position, which gives the size for
  // the real pass.
  mo_stream counting = mo_stream::OverBuffer(nullptr, 0);
  write(counting);
  Bytes bytes(static_cast<size_t>(counting.GetPosition()));
  mo_stream writing = mo_stream::OverBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  write(writing);
  EXPECT_EQ(writing.GetPosition(), counting.GetPosition());
  return bytes;
}

TEST(ModuleStream, IntegersAreLittleEndian) {
  Bytes bytes = Written([](mo_stream& s) {
    // 0xBBAA0000 is stored low byte first as 00 00 AA BB, and -2 as FE FF FF FF.
    s.WriteInt(static_cast<int32_t>(0xBBAA0000u));
    s.WriteInt(-2);
  });
  EXPECT_EQ(bytes, (Bytes{0x00, 0x00, 0xAA, 0xBB, 0xFE, 0xFF, 0xFF, 0xFF}));
  mo_stream in = Reading(bytes);
  EXPECT_EQ(in.ReadInt(), static_cast<int32_t>(0xBBAA0000u));
  EXPECT_EQ(in.ReadInt(), -2);
  // A third read finds no bytes left and fails with the length error.
  EXPECT_EQ(FailureOf([&] { in.ReadInt(); }), kLengthError);
}

TEST(ModuleStream, TextBytesAreMaskedAndTheirLengthIsNot) {
  Bytes bytes = Written([](mo_stream& s) {
    s.WriteString("ab");
    s.WriteString("");
    s.WriteString(sstring());
  });
  const uint8_t m = mo_stream::kStringMask;
  // "ab" is a length of 2 then two masked bytes; "" and an absent text are each a bare length 0,
  // for 4 + 2 + 4 + 4 = 14 bytes.
  EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, uint8_t('a' ^ m), uint8_t('b' ^ m), 0, 0, 0, 0, 0, 0, 0, 0}));
  mo_stream in = Reading(bytes);
  EXPECT_STREQ(in.ReadString().c_str(), "ab");
  // Empty and absent texts both come back absent.
  EXPECT_EQ(in.ReadString().get(), nullptr);
  EXPECT_EQ(in.ReadString().get(), nullptr);
  // The three reads consume exactly the 14 bytes.
  EXPECT_EQ(in.GetPosition(), static_cast<int32_t>(bytes.size()));
}

TEST(ModuleStream, TextLengthsAreCheckedAgainstTheInput) {
  // Two bytes cannot hold a length, and a length of 3 finds only two text bytes; a negative length
  // is not a failure and reads as absent.
  const struct {
    const char* name;
    Bytes bytes;
    const char* failure;
  } cases[] = {
      {"length cut short", {3, 0}, kLengthError},
      {"text past the end", {3, 0, 0, 0, 'a', 'b'}, kLengthError},
      {"huge length", Ints({0x7FFFFFF0}), kLengthError},
      {"negative length reads as absent", Ints({-5}), ""},
  };
  for (const auto& c : cases) {
    mo_stream in = Reading(c.bytes);
    EXPECT_EQ(FailureOf([&] { EXPECT_EQ(in.ReadString().get(), nullptr); }), c.failure) << c.name;
  }
}

// Only the payload bytes that carry meaning for the type are stored; the rest are zero.
TEST(ModuleStream, ValueBlocksKeepTheMeaningfulBytesOfEachType) {
  // A null value with payload 1, whose payload must survive the round trip.
  _vm_data this_value = VmNull();
  this_value.raw = 1;
  // Each block is type, reserved 0, low 32 bits and high 32 bits of the payload: char -2 keeps
  // only 0xFE, int -1 four bytes, long -1 all eight, and 1.5 its IEEE 754 bits.
  const struct {
    _vm_data value;
    uint64_t payload;
  } cases[] = {
      {MakeVm(VT_NONE), 0},
      {VmChar(-2), 0xFE},
      {VmBool(true), 1},
      {VmInt(-1), 0xFFFFFFFF},
      {VmLong(-1), 0xFFFFFFFFFFFFFFFF},
      {VmDouble(1.5), 0x3FF8000000000000},
      {VmNull(), 0},
      {this_value, 1},
  };
  for (const auto& c : cases) {
    Bytes bytes = Written([&](mo_stream& s) { s.WriteBlock(c.value); });
    Bytes expected = Ints({c.value.type, 0, static_cast<int32_t>(c.payload), static_cast<int32_t>(c.payload >> 32)});
    EXPECT_EQ(bytes, expected) << "type " << c.value.type;
    mo_stream in = Reading(bytes);
    _vm_data back = in.ReadBlock();
    EXPECT_EQ(back.type, c.value.type);
    EXPECT_EQ(back.reserved, 0);
    EXPECT_EQ(back.raw, c.payload);
  }
}

// Unused bytes in an image mean nothing; a payload is never taken as a pointer.
TEST(ModuleStream, ValueBlocksAreReadByTheirTypeCode) {
  // Reading keeps only the payload bytes the type code gives meaning to, so a char block holding
  // 0x12345641 reads 0x41 and a bool of 2 reads 1.
  const struct {
    const char* name;
    Bytes bytes;
    uint64_t raw;
    const char* failure;
  } cases[] = {
      {"char ignores bytes 1 to 7", Ints({VT_CHAR, 77, 0x12345641, 0x7F}), 0x41, ""},
      {"int ignores bytes 4 to 7", Ints({VT_INT, 0, 5, -1}), 5, ""},
      {"bool of 2 is true", Ints({VT_BOOL, 0, 2, 0}), 1, ""},
      {"object code ignores bytes 4 to 7", Ints({VT_OBJECT, 0, 2, 0x1234}), 2, ""},
      {"object payload beyond super", Ints({VT_OBJECT, 0, 0x5000, 0}), 0, "unserial error,wrong value type"},
      {"string is never a literal", Ints({VT_STRING, 0, 0x1000, 0}), 0, "unserial error,wrong value type"},
      {"unknown type code", Ints({8, 0, 0, 0}), 0, "unserial error,wrong value type"},
      {"block cut short", Ints({VT_INT, 0, 5}), 0, kDataLengthError},
  };
  // When a case expects a failure, the throw leaves the lambda before the inner check runs.
  for (const auto& c : cases) {
    mo_stream in = Reading(c.bytes);
    EXPECT_EQ(FailureOf([&] { EXPECT_EQ(in.ReadBlock().raw, c.raw) << c.name; }), c.failure) << c.name;
  }
}

TEST(ModuleStream, LiteralsThatCouldNotLoadAreNotWritten) {
  IScriptObject* some_object = reinterpret_cast<IScriptObject*>(0x1000);
  // An object, a string and unknown type 9 each fail even on a counting stream, so a save stops
  // instead of writing a block that loading would refuse.
  for (_vm_data value : {VmObject(some_object), VmString(nullptr), MakeVm(9)}) {
    mo_stream out = mo_stream::OverBuffer(nullptr, 0);
    EXPECT_EQ(FailureOf([&] { out.WriteBlock(value); }), "serial error,literal not storable") << value.type;
  }
}

TEST(ModuleStream, CountsBeyondWhatTheInputCanHoldFailAtOnce) {
  const struct {
    const char* name;
    Bytes bytes;
    int32_t count;
    const char* failure;
  } cases[] = {
      {"negative count is an empty list", Ints({-3}), 0, ""},
      {"count the rest can hold", Ints({2, 0, 0}), 2, ""},
      {"count past the rest", Ints({3, 0, 0}), 0, kLengthError},
      {"huge count", Ints({0x7FFFFFFF}), 0, kLengthError},
  };
  for (const auto& c : cases) {
    mo_stream in = Reading(c.bytes);
    EXPECT_EQ(FailureOf([&] { EXPECT_EQ(in.ReadCount(), c.count) << c.name; }), c.failure) << c.name;
  }
}

TEST(ModuleStream, NamesMustLieInTheModulesStringTable) {
  sobject<CMetaModule> module(new CMetaModule);
  module->AppendString("a");
  module->AppendString("b");
  // -1 is accepted as absent and 1 lies in the two-entry table; 2 lies past it and -2 is negative.
  Bytes bytes = Ints({-1, 1, 2, -2});
  mo_stream in = Reading(bytes);
  // Before the module has read its header no name resolves.
  Bytes one = Ints({0});
  // Without SetModule there is no table, so even index 0 is refused.
  mo_stream headless = mo_stream::OverInput(one.data(), 4);
  EXPECT_EQ(FailureOf([&] { headless.ReadName(); }), "unserial error,wrong string index");
  in.SetModule(module.get());
  EXPECT_EQ(in.ReadName(), -1);
  EXPECT_EQ(in.ReadName(), 1);
  EXPECT_EQ(FailureOf([&] { in.ReadName(); }), "unserial error,wrong string index");
  EXPECT_EQ(FailureOf([&] { in.ReadName(); }), "unserial error,wrong string index");
}

TEST(ModuleStream, WritingStopsAtTheCapacity) {
  Bytes buffer(6, 0xEE);
  // The first int fills bytes 0 to 3; the second int and the string ("xy" needs 4 + 2 bytes) each
  // throw, leaving bytes 4 and 5 as they were.
  mo_stream out = mo_stream::OverBuffer(buffer.data(), 6);
  out.WriteInt(1);
  EXPECT_EQ(FailureOf([&] { out.WriteInt(2); }), "serial error,buffer too small");
  EXPECT_EQ(FailureOf([&] { out.WriteString("xy"); }), "serial error,buffer too small");
  // Nothing beyond the capacity was touched.
  EXPECT_EQ(buffer, (Bytes{1, 0, 0, 0, 0xEE, 0xEE}));
}

TEST(ModuleStream, TheDigestCoversEveryByteBeforeIt) {
  // 4 bytes of int, 5 of text, then 16 of digest: 25 in all.
  Bytes bytes = Written([](mo_stream& s) {
    s.WriteInt(7);
    s.WriteString("x");
    s.WriteDigest();
  });
  EXPECT_EQ(bytes, Sealed(Bytes(bytes.begin(), bytes.end() - 16)));
  mo_stream in = Reading(bytes);
  // Verifying succeeds and leaves the position at 0, so parsing can still start from the front.
  EXPECT_EQ(in.VerifyDigest(), 1);
  EXPECT_EQ(in.GetPosition(), 0);
  // Flipping the low bit of any byte, digest included, must fail the check.
  for (size_t i = 0; i < bytes.size(); ++i) {
    Bytes damaged = bytes;
    damaged[i] ^= 0x01;
    mo_stream bad = Reading(damaged);
    EXPECT_EQ(bad.VerifyDigest(), 0) << "byte " << i;
  }
  // 16 bytes or fewer hold no digest to check.
  Bytes digest_only(bytes.end() - 16, bytes.end());
  // Exactly 16 bytes leave nothing before the digest, so the check returns 0.
  mo_stream short_input = mo_stream::OverInput(digest_only.data(), 16);
  EXPECT_EQ(short_input.VerifyDigest(), 0);
}

}  // namespace

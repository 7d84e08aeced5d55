/*
 * Checks how IMemoryStreamImpl handles its block and what scripts see of it. Alloc puts a new
 * block of the given size in place of the old one, Alloc(0) leaves no block, and a failed Alloc
 * throws and leaves the stream empty. To scripts, every method call and property read gives a null
 * object, and SetProp changes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/counted.h"
#include "libs/base/memory_stream.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

TEST(MemoryStream, BlockIsReplacedNotResized) {
  sobject<IMemoryStreamImpl> stream(new IMemoryStreamImpl);
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->GetData(), nullptr);

  stream->Alloc(5);
  ASSERT_NE(stream->GetData(), nullptr);
  std::memset(stream->GetData(), 0xAB, 5);
  stream->Alloc(10);
  EXPECT_EQ(stream->GetSize(), 10);
  std::memset(stream->GetData(), 0, 10);  // the whole new block is writable

  stream->Alloc(0);
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->GetData(), nullptr);
}

TEST(MemoryStream, FailedAllocationLeavesTheStreamEmpty) {
  sobject<IMemoryStreamImpl> stream(new IMemoryStreamImpl);
  stream->Alloc(8);
  // Size -1 cannot be allocated; after the throw the earlier 8-byte block is gone too, leaving
  // size 0 and no data.
  EXPECT_THROW(stream->Alloc(-1), xexception);
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->GetData(), nullptr);
}

TEST(MemoryStream, ScriptsSeeNullForEveryMember) {
  sobject<IMemoryStreamImpl> stream(new IMemoryStreamImpl);
  // The nullptr name covers a call that names no member.
  for (const char* name : {"Create", "Size", "ToString", static_cast<const char*>(nullptr)}) {
    VmDataImpl called = CallMethod(stream.get(), name, {VmInt(1)});
    EXPECT_EQ(called.type, VT_OBJECT);
    EXPECT_EQ(called.o, nullptr);
    VmDataImpl read = GetProperty(stream.get(), name);
    EXPECT_EQ(read.type, VT_OBJECT);
    EXPECT_EQ(read.o, nullptr);
  }
  stream->SetProp("Size", VmInt(3));
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_STREQ(stream->GetTypeName(), "MemoryStream");
}

}  // namespace

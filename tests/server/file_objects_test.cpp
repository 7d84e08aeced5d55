// The script objects "file" and "folder", and what a walk of a folder hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/value_conversions.h"
#include "server/file_objects.h"
#include "server/request_context.h"
#include "tests/common/thrown_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

// Reads the "Text" property into a fresh null value and returns it as a std::string; anything the
// getter throws reaches the caller, where the tests catch it with ThrownText.
std::string Text(IScriptObject* object) {
  _vm_data out = VmNull();
  object->GetProp(&out, "Text");
  return ValueText(VmDataImpl(out)).c_str();
}

// Calls the script method "Open" with the path as its only text argument and returns the raw
// result: files report success in .b, folders in .i.
VmDataImpl Open(IScriptObject* object, const std::string& path) {
  VmDataImpl arg(TextValue(path.c_str()));
  _vm_data out = VmNull();
  object->Call(&out, "Open", 1, &arg);
  return VmDataImpl(out);
}

// Every entry of a walk, as "file:<text>", "folder:<its entries>" or "null", sorted: the
// system decides the order.
std::string Walk(Script_Folder& folder) {
  std::vector<std::string> entries;
  _vm_data made = VmNull();
  // The folder makes the iterator value itself, and IsEnd, Each and NextIterator all take that
  // same value, so the loop advances it in place.
  VmDataImpl iterator(*folder.Iterator(&made));
  while (!folder.IsEnd(iterator)) {
    _vm_data element = VmNull();
    VmDataImpl held(*folder.Each(&element, iterator));
    // A null entry is recorded rather than skipped; the expected walks below show two of them in
    // every folder, next to its real entries.
    if (held.o == nullptr) {
      entries.push_back("null");
    } else if (std::string(held.o->GetTypeName()) == "Folder") {
      entries.push_back("folder:" + Walk(*static_cast<Script_Folder*>(held.o)));
    } else {
      entries.push_back("file:" + Text(held.o));
    }
    _vm_data next = VmNull();
    folder.NextIterator(&next, iterator);
  }
  std::sort(entries.begin(), entries.end());
  std::string joined;
  for (const std::string& entry : entries) joined += "[" + entry + "]";
  return joined;
}

// Each test gets its own temporary folder, and paths are built onto it with "/".
class FileObjects : public testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(FileObjects, FileReadsWholeTextsUpToAZeroByte) {
  WriteWholeFile(folder_ / "a.txt", "hello");
  WriteWholeFile(folder_ / "z.bin", std::string("abcd\0ef", 7));
  sobject<Script_File> file(new Script_File);
  EXPECT_EQ(ThrownText([&] { Text(file.get()); }), "file not opened.");
  // Before anything is open, Size throws the not-opened error. Once a file is open it throws a
  // different error, so the open check runs first.
  EXPECT_EQ(ThrownText([&] { _vm_data out; file->GetProp(&out, "Size"); }), "file not opened.");
  EXPECT_TRUE(Open(file.get(), folder_ / "a.txt").b);
  EXPECT_EQ(Text(file.get()), "hello");
  // A second read returns the same text, so a read does not leave the position at the end.
  EXPECT_EQ(Text(file.get()), "hello") << "read from the start each time";
  EXPECT_EQ(ThrownText([&] { file->SetProp("Text", VmInt(1)); }), "暂未实现");
  EXPECT_EQ(ThrownText([&] { _vm_data out; file->GetProp(&out, "Size"); }), "GetProp File.Size not implement!");
  EXPECT_TRUE(Open(file.get(), folder_ / "z.bin").b);
  // "abcd\0ef" is 7 bytes, but Text stops at the zero byte and gives the 4 bytes before it.
  EXPECT_EQ(Text(file.get()), "abcd");
  EXPECT_FALSE(Open(file.get(), folder_ / "none.txt").b);
  EXPECT_EQ(ThrownText([&] { Text(file.get()); }), "file not opened.") << "a failed Open leaves none open";
  EXPECT_FALSE(std::filesystem::exists(folder_ / "none.txt")) << "never created";
  // With no arguments, Open throws "missing arg" before it looks at the argument pointer.
  EXPECT_EQ(ThrownText([&] { _vm_data out; file->Call(&out, "Open", 0, nullptr); }), "missing arg");
}

TEST_F(FileObjects, FoldersWalkTheirEntries) {
  WriteWholeFile(folder_ / "a.txt", "A");
  std::filesystem::create_directory(folder_ / "sub");
  WriteWholeFile(folder_ / "sub/b.txt", "B");
  sobject<Script_Folder> folder(new Script_Folder);
  EXPECT_EQ(Open(folder.get(), folder_.path()).i, 1);
  EXPECT_EQ(Walk(*folder), "[file:A][folder:[file:B][null][null]][null][null]");
  Open(folder.get(), folder_.path() + "/");
  EXPECT_EQ(Walk(*folder), "[file:A][folder:[file:B][null][null]][null][null]");
  Open(folder.get(), folder_ / "missing");
  EXPECT_EQ(Walk(*folder), "");

  _vm_data made = VmNull();
  VmDataImpl iterator(*folder->Iterator(&made));
  EXPECT_EQ(ThrownText([&] { folder->RemoveIterator(iterator); }), "Folder RemoveIterator is not implement!");
  for (const _vm_data& wrong : {VmInt(1), static_cast<_vm_data>(VmObject(folder.get()))}) {
    _vm_data out = VmNull();
    EXPECT_EQ(ThrownText([&] { folder->IsEnd(wrong); }), "wrong folder iterator type");
    EXPECT_EQ(ThrownText([&] { folder->Each(&out, wrong); }), "wrong folder iterator type");
    EXPECT_EQ(ThrownText([&] { folder->NextIterator(&out, wrong); }), "wrong folder iterator type");
  }
}

// The registered "file" is one object for every worker thread; what each page opened is its
// own, and is closed when its request ends.
TEST_F(FileObjects, PagesOnTwoThreadsEachReadTheirOwnFile) {
  WriteWholeFile(folder_ / "one.txt", std::string(4096, '1'));
  WriteWholeFile(folder_ / "two.txt", std::string(4096, '2'));
  // One Script_File, built with the flag set, serves both threads; the test checks that each
  // thread's Open and Text see only that thread's file.
  sobject<Script_File> shared(new Script_File(true));
  // Atomic because both threads add their failures to it.
  std::atomic<int> wrong{0};
  auto page = [&](const std::string& name, char expected) {
    // 300 rounds per thread on 4096-byte files give many chances for the threads to interleave; a
    // file opened by the other page would show the wrong digit.
    for (int i = 0; i < 300; ++i) {
      // Each round runs inside its own request context, rooted at the test folder, and ends it
      // before the next round.
      RequestContext context(folder_.path().c_str());
      if (!Open(shared.get(), folder_ / name).b) ++wrong;
      if (Text(shared.get()) != std::string(4096, expected)) ++wrong;
      context.End();
    }
  };
  std::thread first(page, "one.txt", '1');
  std::thread second(page, "two.txt", '2');
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  // A fresh request context on the main thread, after every worker context has ended, must find no
  // file open.
  RequestContext later(folder_.path().c_str());
  EXPECT_EQ(ThrownText([&] { Text(shared.get()); }), "file not opened.") << "closed with its request";
  later.End();
}

}  // namespace

/*
 * Records each input file's identity from stat and decides whether a compiled page is still
 * current. CheckInputs compares each file that is not held with its recorded identity, then
 * compares the compiled file. CompiledPageTime folds every path and identity into one stamp,
 * feeding each number as eight little-endian bytes so that the host's byte order does not matter.
 */
#include "server/page_inputs.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/file.h"

namespace {

constexpr int64_t kSecond = 1000000000;

// FNV-1a, 64 bits: kept in the compiled pages' times, so it must stay the same from one
// build to the next.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      value_ ^= static_cast<const unsigned char*>(data)[i];
      value_ *= 0x100000001B3;
    }
  }
  void AddNumber(uint64_t number) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    Add(bytes, sizeof bytes);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325;
};

}  // namespace

PageInput::PageInput(const std::string& ansiPath) : path(ansiPath), diskPath(platform::FileSystemPath(ansiPath.c_str())) {}

FileIdentity IdentityOf(const struct stat& info) {
  // For example, 5 s and 7 ns give 5000000007.
  return FileIdentity{static_cast<int64_t>(info.st_mtim.tv_sec) * kSecond + info.st_mtim.tv_nsec,
                      static_cast<int64_t>(info.st_size), static_cast<uint64_t>(info.st_ino)};
}

FileIdentity IdentityAt(const std::string& diskPath) {
  struct stat info {};
  // A failed stat gives the absent identity with size -1, so a file that was seen and is now gone
  // compares unequal.
  if (stat(diskPath.c_str(), &info) != 0) return FileIdentity();
  return IdentityOf(info);
}

InputCheck CheckInputs(const PageInputs& inputs, const struct stat* pageNow) {
  for (const PageInput& file : inputs.files) {
    if (file.held) continue;
    // The address test picks the first element, the page itself, which alone may use the caller's
    // fresh stat.
    const FileIdentity now = &file == &inputs.files.front() && pageNow != nullptr ? IdentityOf(*pageNow)
                                                                                  : IdentityAt(file.diskPath);
    if (now != file.identity) return InputCheck::kChanged;
  }
  return IdentityAt(inputs.compiledDiskPath) == inputs.compiled ? InputCheck::kUnchanged
                                                                : InputCheck::kCompiledChanged;
}

int64_t CompiledPageTime(const PageFiles& files) {
  Digest digest;
  int64_t newest = 0;
  for (const PageInput& file : files) {
    digest.Add(file.path.data(), file.path.size() + 1);  // with its zero byte, so paths do not run together
    digest.AddNumber(static_cast<uint64_t>(file.identity.modified));
    digest.AddNumber(static_cast<uint64_t>(file.identity.size));
    digest.AddNumber(file.identity.inode);
    newest = std::max(newest, file.identity.modified);
  }
  // For example, a newest time of 12.3 s gives second 12, and the digest modulo kSecond stays
  // below the next second.
  const int64_t second = newest / kSecond;
  return second * kSecond + static_cast<int64_t>(digest.value() % kSecond);
}

#include "server/page_inputs.h"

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
  void AddNumber(int64_t number) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(number) >> (8 * i));
    Add(bytes, sizeof bytes);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325;
};

}  // namespace

PageInput InputOf(const std::string& path) {
  PageInput input{path, kAbsentInput, -1};
  if (!platform::GetFileModifiedTimeNs(path.c_str(), &input.modified, &input.size)) input.modified = kAbsentInput;
  return input;
}

bool InputsUnchanged(const PageInputs& inputs) {
  for (const PageInput& input : inputs) {
    const PageInput now = InputOf(input.path);
    if (now.modified != input.modified || now.size != input.size) return false;
  }
  return true;
}

int64_t CompiledPageTime(const PageInputs& inputs) {
  Digest digest;
  int64_t newest = 0;
  for (const PageInput& input : inputs) {
    digest.Add(input.path.data(), input.path.size() + 1);  // with its zero byte, so paths do not run together
    digest.AddNumber(input.modified);
    digest.AddNumber(input.size);
    newest = std::max(newest, input.modified);
  }
  const int64_t second = newest / kSecond;
  return second * kSecond + static_cast<int64_t>(digest.value() % kSecond);
}

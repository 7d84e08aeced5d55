// libFuzzer target over the compiled-image loader. The input is taken as an
// image body and sealed with its digest, so the fuzzer reaches the parser; every
// image that loads must save, load again and save to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/counted.h"
#include "common/sstring.h"
#include "script/runtime/md5.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/module_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SaveOrDie(const CMetaModule* module) {
  int32_t size = SaveModuleImage(module, nullptr, 0);
  if (size <= 0) std::abort();
  Bytes bytes(static_cast<size_t>(size));
  if (SaveModuleImage(module, bytes.data(), size) != size) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool engine_strings = (sstring::UseEngineStrings(true), true);
  (void)engine_strings;
  if (size > (1u << 24)) return 0;

  // The input as it stands almost never carries its digest; it must still be refused cleanly.
  if (CMetaModule* raw = LoadModuleImage(data, static_cast<int32_t>(size))) {
    sobject<CMetaModule> held(raw);
  }

  Bytes sealed(data, data + size);
  sealed.resize(size + MD5_CTX::kDigestSize);
  ComputeMD5(data, size, sealed.data() + size);
  CMetaModule* loaded = LoadModuleImage(sealed.data(), static_cast<int32_t>(sealed.size()));
  if (!loaded) return 0;
  sobject<CMetaModule> first_module(loaded);
  Bytes first = SaveOrDie(loaded);
  CMetaModule* again = LoadModuleImage(first.data(), static_cast<int32_t>(first.size()));
  if (!again) std::abort();
  sobject<CMetaModule> second_module(again);
  if (SaveOrDie(again) != first) std::abort();
  return 0;
}

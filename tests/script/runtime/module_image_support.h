// Helpers of the compiled-image tests: images written int32 by int32, digests,
// and the text of the failure a read throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/script_object.h"
#include "platform/trace.h"
#include "script/runtime/md5.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/module_image.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline void PutInt(Bytes& bytes, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

inline Bytes Ints(std::initializer_list<int32_t> values) {
  Bytes bytes;
  for (int32_t v : values) PutInt(bytes, v);
  return bytes;
}

// A text as an image holds it: its length, then its bytes masked.
inline void PutText(Bytes& bytes, const char* text) {
  const std::string plain(text);
  PutInt(bytes, static_cast<int32_t>(plain.size()));
  for (char c : plain) bytes.push_back(static_cast<uint8_t>(c) ^ mo_stream::kStringMask);
}

inline Bytes Cat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The start of a module's image up to its main frame: the leading metatype, the
// header and the string table.
inline Bytes ModuleHead(std::initializer_list<const char*> strings, int32_t version = 1) {
  Bytes bytes = Ints({MT_MODULE, CMetaModule::kMagic, version, 1, 0, 0, static_cast<int32_t>(strings.size())});
  for (const char* text : strings) PutText(bytes, text);
  return bytes;
}

inline int32_t IntAt(const Bytes& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(bytes.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

// The bytes followed by their MD5, as the writer closes an image.
inline Bytes Sealed(Bytes bytes) {
  uint8_t digest[MD5_CTX::kDigestSize];
  ComputeMD5(bytes.data(), bytes.size(), digest);
  bytes.insert(bytes.end(), digest, digest + MD5_CTX::kDigestSize);
  return bytes;
}

// Drops the old digest and seals again, so a change reaches the parser.
inline Bytes Resealed(Bytes bytes) {
  bytes.resize(bytes.size() - MD5_CTX::kDigestSize);
  return Sealed(std::move(bytes));
}

// Sized by a counting pass, then written into a buffer of exactly that size.
inline Bytes Save(const CMetaModule* module) {
  int32_t size = SaveModuleImage(module, nullptr, 0);
  Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
  int32_t written = SaveModuleImage(module, bytes.data(), size);
  if (written != size) bytes.clear();
  return bytes;
}

// The description of the exception object that action throws; "" when it throws none.
inline std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (IScriptException* thrown) {
    sobject<IScriptException> held(thrown);
    return thrown->GetDescription();
  }
  return "";
}

// Collects the trace lines while it lives.
class TraceLines {
 public:
  TraceLines() {
    platform::SetTraceSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~TraceLines() { platform::SetTraceSink(nullptr); }
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;

  std::vector<std::string> lines;
};

inline sobject<CMetaModule> Load(const Bytes& bytes) {
  return sobject<CMetaModule>(LoadModuleImage(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// The trace lines of a load that must give nothing.
inline std::vector<std::string> RefusalOf(const Bytes& bytes) {
  TraceLines trace;
  sobject<CMetaModule> module = Load(bytes);
  if (module.get()) trace.lines.push_back("loaded");
  return trace.lines;
}

// The one line a refused malformed image traces.
inline std::string LoadError(const char* description) {
  return std::string("error on load module:Exception! code:[1] desc:[") + description + "]";
}

}  // namespace imagetest

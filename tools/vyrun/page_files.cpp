// Page sources and compiled pages on disk.
#include "tools/vyrun/page_files.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/folder.h"

namespace {

constexpr const char kImageExtension[] = ".vyhc";

// The position of the extension's dot in the last path segment, or npos.
size_t ExtensionDot(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return dot;
  if (slash != std::string::npos && dot < slash) return std::string::npos;
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return std::string::npos;  // ".name"
  return dot;
}

}  // namespace

bool IsImagePath(const std::string& path) {
  const size_t dot = ExtensionDot(path);
  return dot != std::string::npos && strcasecmp(path.c_str() + dot, kImageExtension) == 0;
}

std::string ImagePathFor(const std::string& source) {
  const size_t dot = ExtensionDot(source);
  return (dot == std::string::npos ? source : source.substr(0, dot)) + kImageExtension;
}

bool IsTooLargeForAPage(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size > static_cast<std::uintmax_t>(INT32_MAX);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // Read in one piece at its size: a stream copied through a growing buffer costs a
  // large page twice its size and a tenth of its loading time.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(bytes->data(), size);
  return !in.bad() && in.gcount() == size;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
  return platform::WriteFileReplacingOnDisk(path, bytes.data(), bytes.size());
}

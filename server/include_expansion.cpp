#include "server/include_expansion.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/file.h"
#include "server/file_utils.h"
#include "server/regular_file.h"
#include "server/vy_app.h"

namespace {

// Both marks are ASCII and start with a byte below 0x40, which never ends a double-byte
// character, so a byte search finds them only where they stand as characters.
constexpr std::string_view kOpen = "#import<";
constexpr std::string_view kClose = ">#";

// The bytes of a preloaded file as they are, or of the file on disk decoded; input receives
// the state of the file whose bytes they are.
bool ReadSource(const CVyApp& app, const std::string& path, std::string* text, PageInput* input) {
  if (const CachedFile* cached = app.GetCachedFile(path.c_str())) {
    *text = cached->bytes;
    input->identity = cached->identity;
    input->held = true;
    return true;
  }
  std::string bytes;
  struct stat info {};
  if (!ReadRegularFile(path.c_str(), LastLink::kFollow, &bytes, &info)) return false;
  input->identity = IdentityOf(info);
  *text = DecodePageSource(bytes);
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// The full path an include names, from the including file's folder or, after a leading
// "/", from the application's folder. False when "../" climbs above the first folder.
bool ResolveInclude(const CVyApp& app, const std::string& folder, std::string include, std::string* path) {
  platform::ToForwardSlashes(include);
  if (!include.empty() && include[0] == '/') {
    std::string base = app.GetPath();
    platform::ToForwardSlashes(base);
    if (base.empty() || base.back() != '/') base += '/';
    *path = base + include.substr(1);
    return true;
  }
  std::string from = folder;
  size_t skipped = 0;
  while (include.compare(skipped, 3, "../") == 0) {
    const size_t slash = from.rfind('/');
    if (slash == std::string::npos) return false;
    from.resize(slash);
    skipped += 3;
  }
  *path = from + '/' + include.substr(skipped);
  return true;
}

}  // namespace

bool PrecompilePage(IncludeChain& chain, const CVyApp& app, const std::string& path, std::string& text,
                    std::string& error, PageSourceMap* map) {
  text.clear();
  if (map) *map = PageSourceMap();
  if (!chain.included.insert(path).second) return true;
  if (chain.depth > kMaxIncludeDepth) {
    error = "Nest precompile is too deep";
    return false;
  }
  ++chain.depth;
  chain.inputs.emplace_back(path);
  if (!ReadSource(app, path, &text, &chain.inputs.back())) {
    error = "文件无法打开：" + app.UrlPathOf(path);
    return false;
  }
  if (map) *map = PageSourceMap(app.UrlPathOf(path), text);
  const std::string folder = FolderOf(path);
  size_t at = text.find(kOpen);
  while (at != std::string::npos) {
    const size_t pathStart = at + kOpen.size();
    const size_t close = text.find(kClose, pathStart);
    if (close == std::string::npos) {
      error = "wrong include format";
      return false;
    }
    std::string includePath;
    if (!ResolveInclude(app, folder, text.substr(pathStart, close - pathStart), &includePath)) {
      error = "wrong include path";
      return false;
    }
    const bool repeated = chain.included.count(includePath) != 0;
    std::string included;
    PageSourceMap includedMap;
    if (!PrecompilePage(chain, app, includePath, included, error, map ? &includedMap : nullptr)) return false;
    if (!repeated) --chain.depth;
    if (map) map->Replace(at, close + kClose.size() - at, includedMap);
    text.replace(at, close + kClose.size() - at, included);
    // No directive starts before this one, so a new one can only begin where the text
    // before it joins the inserted text.
    at = text.find(kOpen, at >= kOpen.size() - 1 ? at - (kOpen.size() - 1) : 0);
  }
  return true;
}

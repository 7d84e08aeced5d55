#include "server/compiled_page.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/page_source.h"
#include "common/script_string_impl.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "server/error_page.h"
#include "server/file_utils.h"
#include "server/include_expansion.h"
#include "server/regular_file.h"

namespace {

// Closes the descriptor however the scope is left.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) platform::CloseFile(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// WriteFileReplacingBy names its temporary file after the compiled file, this mark and six
// characters.
constexpr std::string_view kTemporaryMark = ".tmp";
constexpr size_t kTemporaryUnique = 6;

// A writer locks its temporary file just after making it, so an empty one found unlocked may
// be a writer between the two steps; one still empty after this long was left by a writer
// that died there.
constexpr time_t kEmptyTemporaryAge = 60;

// Each writer holds a lock on its temporary file until it is renamed into place, so one that
// is found unlocked was left by a writer that died midway (a kill -9): nothing else would
// ever remove it.
void RemoveLeftoverTemporaries(const std::string& compiledDiskPath) {
  const size_t slash = compiledDiskPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : compiledDiskPath.substr(0, slash + 1);
  const std::string prefix = compiledDiskPath.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(kTemporaryMark);
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTemporaryUnique || name.substr(0, prefix.size()) != prefix) continue;
    const std::string leftover = folder + std::string(name);
    struct stat info {};
    const Descriptor fd(OpenRegularFile(leftover, O_RDONLY, LastLink::kRefuse));
    if (fd.get() < 0 || flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || fstat(fd.get(), &info) != 0) continue;
    if (info.st_size > 0 || info.st_mtim.tv_sec + kEmptyTemporaryAge < std::time(nullptr)) unlink(leftover.c_str());
  }
  closedir(entries);
}

// The extensions of a page in every letter case, each one's lower case first.
std::vector<std::string> PageExtensionSpellings() {
  std::vector<std::string> spellings;
  for (std::string_view lower : {"vyh", "aspx"}) {
    for (unsigned mask = 0; mask < (1u << lower.size()); ++mask) {
      std::string spelling(lower);
      for (size_t i = 0; i < spelling.size(); ++i) {
        if ((mask >> i & 1) != 0) spelling[i] = static_cast<char>(spelling[i] - 'a' + 'A');
      }
      spellings.push_back(std::move(spelling));
    }
  }
  return spellings;
}

}  // namespace

std::string SourceSharingCompiledPage(const std::string& sourcePath) {
  static const std::vector<std::string> kSpellings = PageExtensionSpellings();
  const std::string stem = sourcePath.substr(0, static_cast<size_t>(SplitExtension(sourcePath.c_str()) - sourcePath.c_str()));
  for (const std::string& spelling : kSpellings) {
    const std::string source = stem + spelling;
    struct stat info {};
    if (source != sourcePath && stat(platform::FileSystemPath(source.c_str()).c_str(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
      return source;
    }
  }
  return std::string();
}

std::string CompiledPathOf(const std::string& sourcePath) {
  const char* extension = SplitExtension(sourcePath.c_str());
  const size_t stem = static_cast<size_t>(extension - sourcePath.c_str());
  return sourcePath.substr(0, stem) + "vyhc";
}

ExpandedPage ExpandPage(const CVyApp& app, const std::string& sourcePath) {
  IncludeChain chain;
  ExpandedPage page;
  std::string error;
  page.expanded = PrecompilePage(chain, app, sourcePath, page.text, error, &page.map);
  if (!page.expanded) page.text = error;
  page.inputs = std::move(chain.inputs);
  return page;
}

PageModule CompilePage(vyscript* engine, vyhttp_request* request, const ExpandedPage& page) {
  if (!page.expanded) {
    SendErrorPage(request, page.text.c_str());
    return PageModule();
  }
  // Errors are named in the page or the include they lie in, at their place there.
  if (const std::string zeroByte = ZeroByteError(page.text); !zeroByte.empty()) {
    SendErrorPage(request, page.map.Place(zeroByte, page.text).c_str());
    return PageModule();
  }
  sobject<IScriptString> source(new IScriptStringImplEx);
  source->Assign(page.text.c_str());
  sobject<IScriptString> compileError(new IScriptStringImplEx);
  PageModule module(engine->Compile(source.get(), compileError.get()));
  if (!module) SendErrorPage(request, page.map.Place(TextOf(compileError.get()), page.text).c_str());
  return module;
}

void (*g_compiledPageChecked)(const std::string& compiledDiskPath) = nullptr;

CompiledLoad LoadCompiledPage(vyscript* engine, const std::string& compiledDiskPath, std::optional<int64_t> modified,
                              PageModule* module, FileIdentity* identity) {
  struct stat info {};
  const Descriptor fd(OpenRegularFile(compiledDiskPath, O_RDONLY, LastLink::kFollow, &info));
  if (fd.get() < 0) return IdentityAt(compiledDiskPath).absent() ? CompiledLoad::kMissing : CompiledLoad::kRefused;
  *identity = IdentityOf(info);
  if (modified && identity->modified != *modified) return CompiledLoad::kOther;
  if (g_compiledPageChecked != nullptr) g_compiledPageChecked(compiledDiskPath);
  std::string bytes;
  if (!ReadOpenRegularFile(fd.get(), info, &bytes) || bytes.size() > INT32_MAX) return CompiledLoad::kRefused;
  *module = PageModule(engine->LoadModule(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
  return *module ? CompiledLoad::kLoaded : CompiledLoad::kRefused;
}

bool SaveCompiledPage(vyscript* engine, IScriptUnknown* module, const std::string& compiledDiskPath, int64_t modified) {
  const int32_t size = engine->SaveModule(module, nullptr, 0);
  if (size <= 0) return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (engine->SaveModule(module, image.data(), size) != size) return false;
  RemoveLeftoverTemporaries(compiledDiskPath);
  int lock = -1;
  const auto write = [&](int fd) {
    // The lock goes with the open file, so a copy of the descriptor keeps it past the close
    // that comes before the rename: a writer at work is never taken for a leftover.
    lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return false;
    return platform::WriteFile(fd, image.data(), image.size()) == static_cast<int64_t>(image.size());
  };
  const bool saved = platform::WriteFileReplacingBy(compiledDiskPath, write, {.modifiedNs = modified});
  if (lock >= 0) platform::CloseFile(lock);
  return saved;
}

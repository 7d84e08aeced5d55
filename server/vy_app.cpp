/*
 * Holds one application read from its configuration body. Load fills the database settings, the
 * allowed extensions and the folder lists, then reads every file under each cache folder into
 * sourceCache_, keyed by its built path. Pages then reach those bytes through GetCachedFile,
 * compiled modules through GetCachedModule and PutCachedModule, and sessions through CreateSession
 * and FindSession. The module and session maps each take their own lock, and a module leaving the
 * cache is released after its lock is let go.
 */
#include "server/vy_app.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/trace.h"
#include "server/regular_file.h"

namespace {

// The values of a child body's attributes, in the byte order of their keys.
std::vector<sstring> BodyValues(const SConfig::SBody& body, const char* name) {
  std::vector<sstring> values;
  for (int32_t i = 0; i < body.GetChildCount(); ++i) {
    sobject<SConfig::SBody> child = body.GetChild(i);
    if (child->GetName() != name) continue;
    for (const auto& [key, value] : child->GetAttrs()) values.push_back(value);
    // Only the first child with the name is read; a later one with the same name is ignored.
    break;
  }
  return values;
}

bool EndsWithSeparator(const sstring& text) {
  const int length = text.GetLength();
  return length > 0 && (text.c_str()[length - 1] == '\\' || text.c_str()[length - 1] == '/');
}

}  // namespace

CVyApp::~CVyApp() { ClearModuleCache(); }

std::string CVyApp::UrlPathOf(const std::string& filePath) const {
  std::string folder = path_.c_str();
  std::string file = filePath;
  platform::ToForwardSlashes(folder);
  platform::ToForwardSlashes(file);
  // Example: path_ C:\web\app, name_ SHOP and file C:\web\app\a\b.vs give /SHOP/a/b.vs; an empty
  // name_ gives /a/b.vs. The prefix test is case-sensitive.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!folder.empty() && file.compare(0, folder.size(), folder) == 0) {
    const std::string prefix = name_.empty() ? "/" : "/" + std::string(name_.c_str()) + "/";
    return prefix + file.substr(folder.size());
  }
  // A file outside the folder, or any file when path_ is empty, yields only its last component,
  // such as b.vs.
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool CVyApp::Load(const SConfig::SBody& body) {
  name_ = body.GetAttr("name");
  name_.ToUpper();
  platform::Trace("loading app:%s", name_.c_str());
  path_ = body.GetAttr("path");
  updateKey_ = body.GetAttr("updatekey");
  databaseServer_ = body.GetAttr("serveraddr");
  database_ = body.GetAttr("database");
  databaseUser_ = body.GetAttr("dbuser");
  databasePassword_ = body.GetAttr("dbpass");
  businessTable_ = body.GetAttr("bustable");
  platform::Trace("Load App DataBase :%s,%s,%s,***", databaseServer_.c_str(), database_.c_str(),
                  databaseUser_.c_str());
  for (sstring extension : BodyValues(body, "files")) {
    extension.ToUpper();
    // Extensions are stored upper-cased, so vs and VS both become VS.
    allowedExtensions_.insert(extension.c_str());
  }
  cacheFolders_ = BodyValues(body, "cachefolders");
  defaultFiles_ = BodyValues(body, "defaultfiles");

  sstring base = path_;
  // One trailing separator is dropped before each folder value is appended as it stands: D:/web/
  // with /img gives D:/web/img.
  if (EndsWithSeparator(base)) base = base.Head(base.GetLength() - 1);
  for (const sstring& folder : cacheFolders_) {
    std::string full = sstring::Concat(base, folder).c_str();
    platform::ToForwardSlashes(full);
    PreloadFolder(sstring(full.c_str()));
  }
  return true;
}

void CVyApp::PreloadFolder(const sstring& folder) {
  sstring prefix = folder;
  // Each file's key is this prefix plus its name, such as D:/web/img/a.png.
  if (!EndsWithSeparator(prefix)) prefix.AppendText("/");
  std::error_code error;
  std::filesystem::directory_iterator entries(platform::FileSystemPath(prefix.c_str()), error);
  if (error) {
    // Named with the reason on a line of its own: missing, a dangling link, a link loop.
    std::fprintf(stderr, "%s: warning: cache folder %s cannot be read (%s): its files are not preloaded\n",
                 program_invocation_short_name, platform::FileSystemPath(folder.c_str()).c_str(),
                 error.message().c_str());
    return;
  }
  // increment(error) ends the walk at the first listing error; files read before it stay cached.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    const std::string name = platform::Utf8ToAnsi(entry.path().filename().string());
    const sstring path = sstring::ConcatCStr(prefix, name.c_str());
    // A linked folder is not followed: a link to a parent would never end.
    std::error_code kindError;
    // An error from is_directory reads as false, so such an entry falls through to the status
    // check.
    if (entry.is_directory(kindError) && !entry.is_symlink(kindError)) {
      PreloadFolder(path);
      continue;
    }
    // Opening a FIFO or a device would hold the start for good; it is named and left out.
    const std::filesystem::file_status status = entry.status(kindError);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      std::fprintf(stderr, "%s: warning: %s in a cache folder is not a regular file: it is not preloaded\n",
                   program_invocation_short_name, entry.path().c_str());
      continue;
    }
    CachedFile file;
    struct stat info {};
    // A file that cannot be read is skipped without a message; the last link of its path is
    // followed.
    if (!ReadRegularFile(path.c_str(), LastLink::kFollow, &file.bytes, &info)) continue;
    file.identity = IdentityOf(info);
    sourceCache_[path.c_str()] = std::move(file);
  }
}

const CachedFile* CVyApp::GetCachedFile(const char* path) const {
  auto found = sourceCache_.find(path != nullptr ? path : "");
  return found != sourceCache_.end() ? &found->second : nullptr;
}

sobject<IScriptUnknown> CVyApp::GetCachedModule(const char* sourcePath, std::shared_ptr<const PageInputs>* inputs) {
  xcslock guard(&moduleLock_);
  auto found = moduleCache_.find(sourcePath != nullptr ? sourcePath : "");
  if (found == moduleCache_.end()) return sobject<IScriptUnknown>();
  // inputs is written only on a hit; on a miss it keeps its value and the result is empty.
  if (inputs != nullptr) *inputs = found->second.inputs;
  return found->second.module;
}

void CVyApp::PutCachedModule(const char* sourcePath, IScriptUnknown* module,
                             std::shared_ptr<const PageInputs> inputs) {
  // A null module changes nothing, and any cached entry stays.
  if (module == nullptr) return;
  CachedModule entry{sobject<IScriptUnknown>(module), std::move(inputs)};
  {
    xcslock guard(&moduleLock_);
    // swap leaves the previous entry in entry, which is destroyed after the lock's scope closes.
    std::swap(moduleCache_[sourcePath != nullptr ? sourcePath : ""], entry);
  }
  // The old module is released outside the lock: its release may run script code.
}

void CVyApp::ClearModuleCache() {
  std::map<std::string, CachedModule> released;
  {
    xcslock guard(&moduleLock_);
    // The map is emptied under the lock; its modules are released when released goes out of scope,
    // outside the lock.
    released.swap(moduleCache_);
  }
}

sobject<CVySession> CVyApp::CreateSession() {
  const int32_t number = ++sessionCounter_;
  // The draw takes 15 bits, 0 to 32767; the id joins the app's address, the counter and the draw
  // with underscores.
  const uint32_t draw = std::random_device()() & 0x7FFF;
  sobject<CVySession> session(new CVySession(sstring::FromFormat("%p_%d_%d", static_cast<void*>(this), number, static_cast<int>(draw))));
  xcslock guard(&sessionLock_);
  sessions_[session->GetId()] = session;
  return session;
}

CVySession* CVyApp::FindSession(const char16_t* id) {
  sstring key;
  key.FromWide(id);
  xcslock guard(&sessionLock_);
  auto found = sessions_.find(key.c_str());
  return found != sessions_.end() ? found->second.get() : nullptr;
}

CVyApp* FindApp(const std::vector<sobject<CVyApp>>& applications, const char* name) {
  for (const sobject<CVyApp>& app : applications) {
    // The first application whose name matches ignoring case is returned; null when none matches.
    if (CompareTextNoCase(app->GetName(), name) == 0) return app.get();
  }
  return nullptr;
}

// One web application: its name, folder, allowed extensions, default documents, its own
// database settings, and its caches of preloaded sources and compiled pages.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/script_object.h"
#include "common/sstring.h"
#include "common/xcs.h"
#include "server/page_inputs.h"

// A source file preloaded from a cache folder, its bytes as read and the state of the file
// they were read from.
struct CachedFile {
  std::string bytes;
  FileIdentity identity;
};

class CVySession : public sobject_base {
 public:
  explicit CVySession(const sstring& id) : id_(id) {}
  const char* GetId() const { return id_.c_str(); }

 private:
  sstring id_;
};

class CVyApp : public sobject_base {
 public:
  CVyApp() = default;
  ~CVyApp() override;
  CVyApp(const CVyApp&) = delete;
  CVyApp& operator=(const CVyApp&) = delete;

  // Reads one "vd" body and preloads its cache folders; never fails.
  bool Load(const SConfig::SBody& body);

  const char* GetName() const { return name_.c_str(); }
  const char* GetPath() const { return path_.c_str(); }
  // Upper-case extensions; the empty text when files without one are served.
  const std::set<std::string>& GetAllowedExtensions() const { return allowedExtensions_; }
  const std::vector<sstring>& GetDefaultFiles() const { return defaultFiles_; }
  const std::vector<sstring>& GetCacheFolders() const { return cacheFolders_; }
  sstring GetDatabaseServer() const { return databaseServer_; }
  sstring GetDatabase() const { return database_; }
  sstring GetDatabaseUser() const { return databaseUser_; }
  sstring GetDatabasePassword() const { return databasePassword_; }
  sstring GetBusinessTable() const { return businessTable_; }
  // How clients name a file of this application: its place under the folder behind
  // "/name/" ("/" for the unnamed application); a file outside the folder by its name
  // alone. Error pages name files so, never by their place on the server's disk.
  std::string UrlPathOf(const std::string& filePath) const;

  // Keyed by the exact path with "/" separators: the file system tells A.vyh and a.vyh
  // apart.
  const CachedFile* GetCachedFile(const char* path) const;
  size_t GetCachedFileCount() const { return sourceCache_.size(); }

  // A reference of the caller's own, or an empty holder. inputs, when given, receives the
  // files the module was made from with their times then (null when unknown).
  sobject<IScriptUnknown> GetCachedModule(const char* sourcePath,
                                          std::shared_ptr<const PageInputs>* inputs = nullptr);
  // A null module changes nothing; a module already cached for the path is released.
  void PutCachedModule(const char* sourcePath, IScriptUnknown* module,
                       std::shared_ptr<const PageInputs> inputs = nullptr);
  void ClearModuleCache();

  // Sessions kept in memory; nothing in the server reads them yet.
  sobject<CVySession> CreateSession();
  CVySession* FindSession(const char16_t* id);

 private:
  void PreloadFolder(const sstring& folder);

  sstring name_;
  sstring path_;
  std::set<std::string> allowedExtensions_;
  std::vector<sstring> cacheFolders_;
  std::vector<sstring> defaultFiles_;
  sstring updateKey_;
  sstring databaseServer_;
  sstring database_;
  sstring databaseUser_;
  sstring databasePassword_;
  sstring businessTable_;
  std::map<std::string, CachedFile> sourceCache_;
  xcs moduleLock_;
  struct CachedModule {
    sobject<IScriptUnknown> module;
    // Shared with the requests that check it, never changed.
    std::shared_ptr<const PageInputs> inputs;
  };
  std::map<std::string, CachedModule> moduleCache_;
  xcs sessionLock_;
  std::map<std::string, sobject<CVySession>> sessions_;
  std::atomic<int32_t> sessionCounter_{0};
};

// The first application whose name equals the text ignoring case; borrowed from the list.
CVyApp* FindApp(const std::vector<sobject<CVyApp>>& applications, const char* name);

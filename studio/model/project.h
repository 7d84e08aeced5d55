// The open project: its file's path, its UI files (relative to the project's
// folder) and three configuration texts kept for the file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/sstring.h"

class CProject : public xobject_base {
 public:
  CProject() = default;
  ~CProject() override = default;

  sstring GetPath() const { return path_; }
  void SetPath(const sstring& path) { path_ = NormalizePath(path); }
  // The file name without folder and extension.
  sstring GetName() const;

  // Stored relative to the project's folder when inside it, else whole; the letter
  // case is kept, and a path already listed in any case is not added again.
  void AddUIFile(const sstring& path);
  // Removes the entry given by its absolute or its stored form, in any case.
  void RemoveUIFile(const sstring& path);
  int32_t GetUIFileCount() const { return static_cast<int32_t>(files_.size()); }
  const sstring& GetUIFileEntry(int32_t index) const { return files_[index]; }
  // The absolute path of an entry.
  sstring GetUIFilePath(int32_t index) const;
  bool Contains(const sstring& path) const;

  sstring UIPrevTempFile;
  sstring UITempFile;
  sstring OutputPath;

  // Both throw EString naming the file; a failed load, or a text with no body,
  // leaves the project as it was.
  void Save(const sstring& path) const;
  void Load(const sstring& path);
  xobject<SConfig::SBody> WriteBody() const;
  // False, with the project emptied, when the body is not a project.
  bool ReadBody(const SConfig::SBody& body);

 private:
  static sstring NormalizePath(const sstring& path);
  void Clear();
  sstring AbsoluteOf(const sstring& entry) const;

  sstring path_;
  std::vector<sstring> files_;
};

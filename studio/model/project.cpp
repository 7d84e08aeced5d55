// The project and its file "qx7rproject".
#include "studio/model/project.h"

#include <string>

#include "studio/model/estring.h"
#include "studio/model/file_text.h"
#include "studio/model/paths.h"

namespace {

constexpr char kRootName[] = "qx7rproject";

}  // namespace

sstring CProject::NormalizePath(const sstring& path) { return NormalizeSlashes(path); }

sstring CProject::GetName() const {
  // With no "/" ReverseFind gives -1 and the name starts at index 0; "/p/a.b.c" gives "a.b", since
  // only the last dot is cut.
  sstring name(path_.c_str() + path_.ReverseFind("/") + 1);
  const int dot = name.ReverseFind(".");
  return dot < 0 ? name : sstring::Left(name.c_str(), dot);
}

sstring CProject::AbsoluteOf(const sstring& entry) const {
  const sstring normal = NormalizeSlashes(entry);
  // An entry is absolute only when it starts with a slash; "ui/a.ui" in a project at "/p/x"
  // becomes "/p/ui/a.ui".
  return IsAbsolutePath(normal) ? normal : PathInFolderOf(path_, normal);
}

void CProject::AddUIFile(const sstring& path) {
  // The new entry keeps the letter case it was given, while the duplicate test ignores case
  // against each stored entry in "/" form.
  const sstring entry = PathRelativeToFolderOf(path_, path);
  for (const sstring& file : files_) {
    if (CompareTextNoCase(NormalizeSlashes(file).c_str(), entry.c_str()) == 0) return;
  }
  files_.push_back(entry);
}

void CProject::RemoveUIFile(const sstring& path) {
  // An entry stored whole, because it lay outside the project's folder, is matched by the given
  // form; one stored relative is matched by the relative form.
  const sstring relative = PathRelativeToFolderOf(path_, path);
  const sstring given = NormalizeSlashes(path);
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    const sstring file = NormalizeSlashes(*it);
    if (CompareTextNoCase(file.c_str(), relative.c_str()) == 0 || CompareTextNoCase(file.c_str(), given.c_str()) == 0) {
      // Returning right after erase keeps the loop off the invalidated iterator, and only the
      // first match is removed.
      files_.erase(it);
      return;
    }
  }
}

sstring CProject::GetUIFilePath(int32_t index) const { return AbsoluteOf(files_[index]); }

bool CProject::Contains(const sstring& path) const {
  const sstring wanted = NormalizeSlashes(path);
  for (const sstring& file : files_) {
    // Stored entries are made absolute before comparing, so a relative path passed in never
    // matches.
    if (CompareTextNoCase(AbsoluteOf(file).c_str(), wanted.c_str()) == 0) return true;
  }
  return false;
}

// Entries are written exactly as stored, and the "Config" body is always written, even when its
// three texts are empty.
xobject<SConfig::SBody> CProject::WriteBody() const {
  xobject<SConfig::SBody> root(new SConfig::SBody(kRootName));
  xobject<SConfig::SBody> list(new SConfig::SBody("uifiles"));
  for (const sstring& file : files_) {
    xobject<SConfig::SBody> entry(new SConfig::SBody("uifile"));
    entry->SetAttr("FileName", file);
    list->AddChild(entry);
  }
  root->AddChild(list);
  xobject<SConfig::SBody> config(new SConfig::SBody("Config"));
  config->SetAttr("UIPrevTempFile", UIPrevTempFile);
  config->SetAttr("UITempFile", UITempFile);
  config->SetAttr("OutputPath", OutputPath);
  root->AddChild(config);
  return root;
}

void CProject::Clear() {
  files_.clear();
  UIPrevTempFile.Reset();
  UITempFile.Reset();
  OutputPath.Reset();
}

bool CProject::ReadBody(const SConfig::SBody& body) {
  Clear();
  if (body.GetName() != kRootName) return false;
  xobject<SConfig::SBody> list = body.FindPath("uifiles");
  // A body without "uifiles" returns true before "Config" is read, so the three texts stay empty.
  if (!list) return true;
  for (int32_t i = 0; i < list->GetChildCount(); ++i) {
    const sstring file = list->GetChild(i)->GetAttr("FileName");
    // Entries with an empty FileName are dropped, and loading does no duplicate check.
    if (!file.empty()) files_.push_back(file);
  }
  if (xobject<SConfig::SBody> config = body.FindPath("Config")) {
    UIPrevTempFile = config->GetAttr("UIPrevTempFile");
    UITempFile = config->GetAttr("UITempFile");
    OutputPath = config->GetAttr("OutputPath");
  }
  return true;
}

void CProject::Save(const sstring& path) const { SaveTextOrThrow(path, WriteBody()->ToText()); }

void CProject::Load(const sstring& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) ThrowFileError(path, 0, "无法读取文件");
  const sstring text(bytes.c_str());
  SConfig config;
  ParseTextOrThrow(text, path, config);
  xobject<SConfig::SBody> root = config.GetRoot();
  if (!root) return;  // a text with no body changes nothing
  // Read into a copy first so a file of another kind leaves this project as it was.
  CProject loaded;
  if (!loaded.ReadBody(*root)) ThrowFileError(path, FirstTokenLine(text), "不是项目文件");
  // Only the list and the three texts are taken over; path_ stays as it was set.
  files_ = loaded.files_;
  UIPrevTempFile = loaded.UIPrevTempFile;
  UITempFile = loaded.UITempFile;
  OutputPath = loaded.OutputPath;
}

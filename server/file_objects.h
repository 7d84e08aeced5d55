// The script globals "file" and "folder", and the files and folders a walk of a folder hands
// out. The registered instances keep what a page opened in the page's request context, so
// pages on different worker threads never see each other's file or folder.
#pragma once

#include <dirent.h>

#include "common/script_object_impl.h"
#include "common/xfile.h"

class Script_File : public IScriptObjectImpl {
 public:
  // shared: the registered instance, whose open file belongs to the calling request.
  explicit Script_File(bool shared = false) : shared_(shared) {}
  const char* GetTypeName() override { return "File"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  // Closes what was open first; the file must exist. False leaves no file open.
  bool Open(const char* path);

 private:
  XFile& File();

  bool shared_;
  XFile own_;
};

class Script_Folder : public IScriptEnumableImpl {
 public:
  explicit Script_Folder(bool shared = false, const sstring& path = sstring()) : shared_(shared), own_(path) {}
  const char* GetTypeName() override { return "Folder"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  _vm_data* Iterator(_vm_data* out) override;
  _vm_data* NextIterator(_vm_data* out, _vm_data iterator) override;
  _vm_data* Each(_vm_data* out, _vm_data iterator) override;
  bool IsEnd(_vm_data iterator) override;
  void RemoveIterator(_vm_data iterator) override;

 private:
  sstring& Path();

  bool shared_;
  sstring own_;
};

// One walk of a folder, in the order the system reports the entries.
class Script_Folder_Iterator final : public IScriptObjectImpl {
 public:
  explicit Script_Folder_Iterator(const sstring& path);
  ~Script_Folder_Iterator() override;
  const char* GetTypeName() override { return "*FolderIterator*"; }

  bool AtEnd() const { return dir_ == nullptr; }
  void Advance();
  // Null for "." and ".."; a folder or an opened file otherwise.
  IScriptObject* Element() const;

 private:
  sstring path_;
  DIR* dir_ = nullptr;
  sstring name_;
};

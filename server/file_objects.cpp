/*
 * Backs the script file and folder objects. A shared instance keeps its open file or folder path
 * in the current request context, and falls back to its own member when no context is current. A
 * folder walk is a Script_Folder_Iterator that reads one entry ahead. Each entry is handed out as
 * a new Folder for a directory or as an opened File otherwise.
 */
#include "server/file_objects.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "common/page_memory.h"
#include "common/script_exception.h"
#include "common/value_rules.h"
#include "platform/file.h"
#include "server/regular_file.h"
#include "server/request_context.h"

namespace {

std::string Joined(const sstring& folder, const sstring& name) {
  std::string path = folder.c_str();
  // Adds a slash unless the folder already ends in one, and an empty folder gives the bare name.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name.c_str();
}

Script_Folder_Iterator& AsIterator(const _vm_data& value) {
  // Throws for any value that is not this server's folder iterator.
  auto* iterator = value.type == VT_OBJECT ? OwnObjectOf<Script_Folder_Iterator>(value.o) : nullptr;
  if (!iterator) ThrowError("wrong folder iterator type");
  return *iterator;
}

}  // namespace

XFile& Script_File::File() {
  if (shared_) {
    if (RequestContext* context = RequestContext::Current()) return context->SharedFile();
  }
  return own_;
}

bool Script_File::Open(const char* path) {
  XFile& file = File();
  file.Close();
  // Only a regular file: a FIFO or a device could hold the page's worker in open() or read().
  file.Adopt(OpenRegularFile(platform::FileSystemPath(path != nullptr ? path : ""), O_RDONLY, LastLink::kFollow));
  return file.IsOpen();
}

_vm_data* Script_File::GetProp(_vm_data* out, const char* name) {
  XFile& file = File();
  if (!file.IsOpen()) ThrowError("file not opened.");
  if (!IsName(name, "Text")) return IScriptObjectImpl::GetProp(out, name);
  // Checks page memory for the size plus the terminating zero before the text is allocated.
  page_memory::CheckRoom(static_cast<size_t>(file.GetSize()) + 1);
  std::string content(file.GetSize(), '\0');
  file.SeekToBegin();
  // An empty file skips the read, and the text is then cut to the number of bytes Read returned.
  const uint32_t read = content.empty() ? 0 : file.Read(content.data(), static_cast<uint32_t>(content.size()));
  content.resize(read);
  // The text ends at the first zero byte.
  return ReturnText(out, content.c_str());
}

void Script_File::SetProp(const char* name, _vm_data value) {
  if (IsName(name, "Text")) ThrowError("暂未实现");
  IScriptObjectImpl::SetProp(name, value);
}

_vm_data* Script_File::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (!IsName(name, "Open")) return IScriptObjectImpl::Call(out, name, argc, argv);
  const sstring path = ValueText(RequireArg(argc, argv));
  *out = VmBool(Open(path.c_str()));
  return out;
}

sstring& Script_Folder::Path() {
  if (shared_) {
    if (RequestContext* context = RequestContext::Current()) return context->SharedFolderPath();
  }
  return own_;
}

_vm_data* Script_Folder::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (!IsName(name, "Open")) return IScriptEnumableImpl::Call(out, name, argc, argv);
  // Stores only the path, so whether it exists shows only when a walk starts.
  Path() = ValueText(RequireArg(argc, argv));
  *out = VmInt(1);
  return out;
}

_vm_data* Script_Folder::Iterator(_vm_data* out) {
  *out = VmObject(new Script_Folder_Iterator(Path()));
  return out;
}

_vm_data* Script_Folder::NextIterator(_vm_data* out, _vm_data iterator) {
  AsIterator(iterator).Advance();
  *out = iterator;
  return out;
}

_vm_data* Script_Folder::Each(_vm_data* out, _vm_data iterator) {
  *out = VmObject(AsIterator(iterator).Element());
  return out;
}

bool Script_Folder::IsEnd(_vm_data iterator) { return AsIterator(iterator).AtEnd(); }

void Script_Folder::RemoveIterator(_vm_data) {
  ThrowError((std::string(GetTypeName()) + " RemoveIterator is not implement!").c_str());
}

Script_Folder_Iterator::Script_Folder_Iterator(const sstring& path) : path_(path) {
  // An empty path walks the working directory. A folder that cannot be opened puts the walk at its
  // end at once.
  dir_ = opendir(path_.empty() ? "." : path_.c_str());
  Advance();
}

Script_Folder_Iterator::~Script_Folder_Iterator() {
  if (dir_ != nullptr) closedir(dir_);
}

void Script_Folder_Iterator::Advance() {
  if (dir_ == nullptr) return;
  const dirent* entry = readdir(dir_);
  // After the last entry, the directory is closed here, and the null handle is what AtEnd reports.
  if (entry == nullptr) {
    closedir(dir_);
    dir_ = nullptr;
    return;
  }
  name_ = entry->d_name;
}

IScriptObject* Script_Folder_Iterator::Element() const {
  if (AtEnd() || name_ == "." || name_ == "..") return nullptr;
  const std::string path = Joined(path_, name_);
  struct stat info {};
  // stat follows links. A directory becomes a non-shared Folder on the joined path, and anything
  // else, even a path that stat cannot read, becomes a File whose Open may have failed.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return new Script_Folder(false, sstring(path.c_str()));
  auto* file = new Script_File;
  file->Open(path.c_str());
  return file;
}

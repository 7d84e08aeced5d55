// File reading and writing shared by documents, projects and definitions.
#include "studio/model/file_text.h"

#include "common/xfile.h"
#include "common/xmemory.h"
#include "platform/codepage.h"
#include "platform/folder.h"
#include "studio/model/estring.h"

// The size comes from GetSize as a 32-bit count. An empty file skips the read and gives empty
// bytes with true. A short read gives false.
bool ReadFileBytes(const sstring& path, std::string& bytes) {
  XFile file;
  if (!file.Open(path.c_str(), XFile::kGenericRead, XFile::kShareReadWrite, XFile::kOpenExisting)) {
    return false;
  }
  const uint32_t size = file.GetSize();
  xheapmemory block;
  block.Alloc(size);
  if (size > 0 && file.Read(block.GetData(), size) != size) return false;
  // The block may have no data when the size is 0, so "" stands in for the source.
  bytes.assign(block.GetData() ? block.GetData() : "", size);
  return true;
}

// With the FF FE mark, any odd trailing byte is dropped. For example, FF FE 41 00 42 gives (5-2)/2
// = 1 character, 'A'. Without the mark, the text ends at its first zero byte.
sstring DecodeDocumentText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide((bytes.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
    }
    return sstring(platform::WideToAnsi(wide).c_str());
  }
  return sstring(bytes.c_str());
}

// A '#' skips to the end of its line, and each newline counts, so "\n# x\n  a" gives 3. Empty or
// blank text gives 1.
int32_t FirstTokenLine(const sstring& text) {
  int32_t line = 1;
  for (const char* p = text.c_str(); *p; ++p) {
    if (*p == '#') {
      while (p[1] && p[1] != '\n') ++p;
    } else if (*p == '\n') {
      ++line;
    } else if (*p != ' ' && *p != '\t' && *p != '\r') {
      break;
    }
  }
  return line;
}

void ThrowFileError(const sstring& path, int32_t line, const char* what) {
  if (line > 0) throw EString(sstring::FromFormat("%s(%d): %s", path.c_str(), line, what));
  throw EString(sstring::FromFormat("%s: %s", path.c_str(), what));
}

// A nonzero stop line means the reader did not get through the whole text.
void ParseTextOrThrow(const sstring& text, const sstring& source, SConfig& config) {
  config.Parse(text);
  if (config.GetStopLine() != 0) ThrowFileError(source, config.GetStopLine(), "文件内容有误，无法继续读取");
}

void SaveTextOrThrow(const sstring& path, const sstring& text) {
  platform::CreateParentFolders(path.c_str());
  if (!platform::WriteFileReplacing(path.c_str(), text.c_str(), static_cast<size_t>(text.GetLength()))) {
    throw EString("保存时出错：无法创建文件!");
  }
}

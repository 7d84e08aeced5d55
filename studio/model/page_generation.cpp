// Page generation through the compiled page template.
#include "studio/model/page_generation.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/value_conversions.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "studio/model/estring.h"
#include "studio/model/file_text.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/model/ui_control_object.h"
#include "studio/model/ui_doc.h"

namespace {

// Used by Precompile: a top file entered with nesting 0 lets includes go 11 levels deep, and the
// 12th fails.
constexpr int32_t kMaxIncludeNesting = 10;

// The template, its compiled cache and the include base all live under the host folder's
// "Controls".
sstring TemplatePath(const ScriptHost& host) { return sstring::ConcatCStr(host.GetFolder(), "Controls/uicompile.tpl"); }
sstring CachePath(const ScriptHost& host) { return sstring::ConcatCStr(host.GetFolder(), "Controls/uicompile.vyhc"); }
sstring IncludeBase(const ScriptHost& host) { return sstring::ConcatCStr(host.GetFolder(), "Controls"); }

bool ModifiedTime(const sstring& path, int64_t& seconds) {
  return platform::GetFileModifiedTime(path.c_str(), &seconds);
}

// Only ASCII letters are lowered, so the visited set treats paths that differ only in ASCII case
// as one file.
sstring LowerAscii(const sstring& text) {
  std::string lower = text.c_str();
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return sstring(lower.c_str());
}

// The folder a directive's path names, or false for "../" above the top.
bool ResolveInclude(const sstring& baseFolder, const sstring& currentFolder, sstring path, sstring& resolved) {
  if (path.c_str()[0] == '/') {
    sstring base = baseFolder;
    if (base.empty() || base.c_str()[base.GetLength() - 1] != '/') base.AppendText("/");
    resolved = sstring::ConcatCStr(base, path.c_str() + 1);
    return true;
  }
  sstring folder = currentFolder;
  while (std::strncmp(path.c_str(), "../", 3) == 0) {
    const int slash = folder.ReverseFind("/");
    if (slash < 0) return false;
    folder = sstring::Left(folder.c_str(), slash);
    path = sstring(path.c_str() + 3);
  }
  resolved = sstring::Concat(sstring::ConcatCStr(folder, "/"), path);
  return true;
}

// A null string reads as "".
sstring ScriptText(IScriptString* text) { return sstring(text ? text->c_str() : ""); }

sobject<IScriptString> NewScriptString(const char* text) { return sobject<IScriptString>(NewTextObject(text)); }

}  // namespace

// Visited is checked before the nesting limit. A file seen again expands to nothing, which also
// ends include cycles. Nesting rises on entry and the caller lowers it after each successful
// include. On failure the error text is set and the whole run stops.
bool Precompile(std::set<sstring>& visited, const sstring& baseFolder, const sstring& filePath,
                const sstring& topText, sstring& output, sstring& error, int32_t& nesting) {
  const sstring path = NormalizeSlashes(filePath);
  if (!visited.insert(LowerAscii(path)).second) {
    output = sstring();
    return true;
  }
  if (nesting > kMaxIncludeNesting) {
    error = "Nest precompile is too deep";
    return false;
  }
  ++nesting;
  std::string text;
  // Text given by the caller is used in place of reading the file.
  if (!topText.empty()) {
    text = topText.c_str();
  } else if (!ReadFileBytes(path, text)) {
    text.clear();  // a file that cannot be opened includes nothing
  }
  // The engine's texts end at their first zero byte.
  text.resize(std::strlen(text.c_str()));
  const int slash = path.ReverseFind("/");
  const sstring folder = slash < 0 ? path : sstring::Left(path.c_str(), slash);
  static constexpr char kOpen[] = "#import<";
  static constexpr char kClose[] = ">#";
  // Each search starts again from the beginning of the text. Every expansion already has its own
  // directives resolved, so nothing rescanned holds one.
  for (size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen)) {
    // For "#import<a.tpl>#", start is at + 8 and the path is "a.tpl".
    const size_t close = text.find(kClose, at + sizeof(kOpen) - 1);
    if (close == std::string::npos) {
      error = "wrong include format";
      return false;
    }
    const size_t start = at + sizeof(kOpen) - 1;
    sstring resolved;
    if (!ResolveInclude(baseFolder, folder, NormalizeSlashes(text.substr(start, close - start).c_str()), resolved)) {
      error = "wrong include path";
      return false;
    }
    sstring expanded;
    if (!Precompile(visited, baseFolder, resolved, sstring(), expanded, error, nesting)) return false;
    --nesting;
    // The directive is replaced from "#import<" through ">#" inclusive.
    text.replace(at, close + sizeof(kClose) - 1 - at, expanded.c_str());
  }
  output = sstring(text.c_str());
  return true;
}

// The old template is cleared first, so after any failure the host holds none. The next
// GetUICompileModule call then tries again.
void CompileUITemplate(ScriptHost& host, const sstring& templatePath) {
  std::set<sstring> visited;
  sstring expanded;
  sstring error;
  int32_t nesting = 0;
  host.UICompileTemplate.Reset();
  if (!Precompile(visited, IncludeBase(host), templatePath, sstring(), expanded, error, nesting)) {
    throw EString(sstring::ConcatHolder("预处理失败！desc:", error));
  }
  vyscript* script = host.GetScript();
  if (!script) throw EString("Load compile template failed!");
  sobject<IScriptString> source = NewScriptString(expanded.c_str());
  sobject<IScriptString> failure = NewScriptString("");
  // Compile errors come back as text in failure, which becomes the thrown message.
  host.UICompileTemplate = script->Compile(source.get(), failure.get());
  if (!host.UICompileTemplate) throw EString(ScriptText(failure.get()));
}

// Makes two calls: the first, with no buffer, returns the size needed, and the second fills the
// buffer. Any failure leaves the old cache file as it was.
void SaveCompiledModule(ScriptHost& host, const sstring& cachePath) {
  vyscript* script = host.GetScript();
  if (!script || !host.UICompileTemplate) return;
  const int32_t size = script->SaveModule(host.UICompileTemplate.get(), nullptr, 0);
  if (size <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int32_t written = script->SaveModule(host.UICompileTemplate.get(), bytes.data(), size);
  if (written <= 0) return;
  // A cache that cannot be written is only a slower next run.
  platform::WriteFileReplacing(cachePath.c_str(), bytes.data(), static_cast<size_t>(written));
}

// An unreadable cache leaves the current template untouched, because the function returns before
// the reset. With a readable cache but no script, the template ends up empty.
void LoadCompiledModule(ScriptHost& host, const sstring& cachePath) {
  std::string bytes;
  if (!ReadFileBytes(cachePath, bytes)) return;
  vyscript* script = host.GetScript();
  host.UICompileTemplate.Reset();
  if (!script) return;
  host.UICompileTemplate = script->LoadModule(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              static_cast<int32_t>(bytes.size()));
}

// The kept template is reused unless compileAgain is set. Without a source file, the cache must
// load or the call throws. With both files and no forced compile, a source newer than the cache is
// recompiled and saved; otherwise the cache is loaded, including when the times are equal. In
// every other case compileAgain is cleared and the source is compiled and saved.
sobject<IScriptUnknown> GetUICompileModule(ScriptHost& host) {
  if (!host.compileAgain && host.UICompileTemplate) return host.UICompileTemplate;
  if (!host.GetScript()) return {};
  const sstring source = TemplatePath(host);
  const sstring cache = CachePath(host);
  int64_t sourceTime = 0;
  int64_t cacheTime = 0;
  const bool hasSource = ModifiedTime(source, sourceTime);
  const bool hasCache = ModifiedTime(cache, cacheTime);
  if (!hasSource) {
    if (!hasCache) return {};
    LoadCompiledModule(host, cache);
    if (!host.UICompileTemplate) throw EString(sstring::ConcatHolder("load module failed:", source));
  } else if (!host.compileAgain && hasCache) {
    if (sourceTime > cacheTime) {
      CompileUITemplate(host, source);
      SaveCompiledModule(host, cache);
    } else {
      LoadCompiledModule(host, cache);
    }
  } else {
    host.compileAgain = 0;
    CompileUITemplate(host, source);
    SaveCompiledModule(host, cache);
  }
  return host.UICompileTemplate;
}

void CUIDoc::Generate() { GenerateWith(ScriptHost::Program()); }

// A document with no form generates nothing and raises no error. "x/a.ui" produces "x/a.aspx".
void CUIDoc::GenerateWith(ScriptHost& host) {
  if (!GetForm()) return;
  // The page goes beside the document, named after its file, never after a folder.
  if (GetPath().empty()) throw EString("生成失败：文档还没有保存为文件");
  const sstring page = sstring::ConcatCStr(WithoutExtension(GetPath()), ".aspx");
  uicontrol* global = host.GetUIControl();
  // Bound only while the template runs: a page the server runs later sees no
  // document that may be gone.
  struct Binding {
    uicontrol* object;
    // Clears the binding on every exit, including when the template or the write throws.
    ~Binding() {
      if (object) object->SetDocument(nullptr);
    }
  } binding{global};
  if (global) global->SetDocument(this);
  sobject<IScriptUnknown> module = GetUICompileModule(host);
  if (!module) throw EString("Load compile template failed!");
  sobject<IScriptString> output = NewScriptString("");
  sobject<IScriptString> error = NewScriptString("");
  // A nonzero result counts as failure, and the script's error text is thrown.
  if (host.GetScript()->Execute(module.get(), output.get(), error.get()) != 0) throw EString(ScriptText(error.get()));
  // UTF-8 with its byte-order mark: a code page 936 page whose characters all happen to
  // be valid UTF-8 would be read back as UTF-8 and shown garbled.
  const char* text = output->c_str();
  const std::string bytes = "\xEF\xBB\xBF" + platform::AnsiToUtf8(text ? text : "");
  if (!platform::WriteFileReplacing(page.c_str(), bytes.data(), bytes.size())) {
    throw EString(sstring::ConcatHolder("页面文件无法写入:", page));
  }
}

// For example, 12345 gives "12.345" and 7 gives "0.007".
sstring FormatElapsed(uint32_t milliseconds) {
  return sstring::FromFormat("%u.%03u", milliseconds / 1000, milliseconds % 1000);
}

namespace {

// Subtracting unsigned values still gives the right elapsed time when the 32-bit tick count wraps
// between start and end.
void PrintTiming(GenerationOutput& output, uint32_t started) {
  const sstring elapsed = FormatElapsed(platform::TickCount() - started);
  output.AddLines(sstring::ConcatCStr(sstring::ConcatHolder("生成结束   用时：", elapsed), "秒"));
}

void PrintStart(GenerationOutput& output, const sstring& path) {
  output.AddLines(sstring::ConcatHolder("正在生成 ", path));
}

}  // namespace

// Only EString is caught, and it is shown as output lines; the timing line is printed either way.
void GenerateDocumentCommand(ScriptHost& host, CUIDoc& document, GenerationOutput& output) {
  const uint32_t started = platform::TickCount();
  output.Clear();
  PrintStart(output, document.GetPath());
  try {
    document.GenerateWith(host);
  } catch (const EString& error) {
    output.AddLines(error.GetMessage());
  }
  PrintTiming(output, started);
}

// The document is loaded fresh from the file with the given definitions, and load errors are
// reported the same way as generation errors.
void GenerateFileCommand(ScriptHost& host, const sstring& path, const xobject<ControlDefinitions>& definitions,
                         GenerationOutput& output) {
  const uint32_t started = platform::TickCount();
  output.Clear();
  PrintStart(output, path);
  try {
    xobject<CUIDoc> document(new CUIDoc(definitions));
    document->Load(path);
    document->GenerateWith(host);
  } catch (const EString& error) {
    output.AddLines(error.GetMessage());
  }
  PrintTiming(output, started);
}

// Unlike the other commands, this one neither clears the output nor prints start and timing lines.
void GenerateOpenDocumentCommand(ScriptHost& host, CUIDoc& document, GenerationOutput& output) {
  try {
    document.GenerateWith(host);
  } catch (const EString& error) {
    output.AddLines(error.GetMessage());
  }
}

// The first error stops the rest of the project. Any other exception is reported as an unknown
// error. The timing line is always printed.
void GenerateProjectCommand(ScriptHost& host, const CProject& project,
                            const xobject<ControlDefinitions>& definitions, GenerationOutput& output) {
  output.Clear();
  const uint32_t started = platform::TickCount();
  try {
    for (int32_t i = 0; i < project.GetUIFileCount(); ++i) {
      const sstring path = project.GetUIFilePath(i);
      PrintStart(output, path);
      // An open document is generated from its in-memory state instead of being reloaded from the
      // file. findOpenDocument is optional.
      xobject<CUIDoc> document = host.findOpenDocument ? host.findOpenDocument(path) : nullptr;
      if (!document) {
        document = new CUIDoc(definitions);
        document->Load(path);
      }
      document->GenerateWith(host);
    }
  } catch (const EString& error) {
    output.AddLines(error.GetMessage());
  } catch (...) {
    output.AddLines("编译中出现未知错误");
  }
  PrintTiming(output, started);
}

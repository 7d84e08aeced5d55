#include "server/compiled_page.h"

#include <climits>
#include <vector>

#include "common/page_source.h"
#include "common/script_string_impl.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "server/error_page.h"
#include "server/file_utils.h"
#include "server/include_expansion.h"
#include "server/regular_file.h"

std::string CompiledPathOf(const std::string& sourcePath) {
  const char* extension = SplitExtension(sourcePath.c_str());
  const size_t stem = static_cast<size_t>(extension - sourcePath.c_str());
  return sourcePath.substr(0, stem) + "vyhc";
}

ExpandedPage ExpandPage(const CVyApp& app, const std::string& sourcePath) {
  IncludeChain chain;
  ExpandedPage page;
  std::string error;
  page.expanded = PrecompilePage(chain, app, sourcePath, page.text, error);
  if (!page.expanded) page.text = error;
  page.inputs = std::move(chain.inputs);
  return page;
}

PageModule CompilePage(vyscript* engine, vyhttp_request* request, const ExpandedPage& page) {
  if (!page.expanded) {
    SendErrorPage(request, page.text.c_str());
    return PageModule();
  }
  if (const std::string zeroByte = ZeroByteError(page.text); !zeroByte.empty()) {
    SendErrorPage(request, zeroByte.c_str());
    return PageModule();
  }
  sobject<IScriptString> source(new IScriptStringImplEx);
  source->Assign(page.text.c_str());
  sobject<IScriptString> compileError(new IScriptStringImplEx);
  PageModule module(engine->Compile(source.get(), compileError.get()));
  if (!module) SendErrorPage(request, TextOf(compileError.get()));
  return module;
}

PageModule LoadCompiledPage(vyscript* engine, const std::string& compiledPath) {
  std::string bytes;
  if (!ReadRegularFile(compiledPath.c_str(), LastLink::kFollow, &bytes) || bytes.size() > INT32_MAX) return PageModule();
  return PageModule(engine->LoadModule(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
}

bool SaveCompiledPage(vyscript* engine, IScriptUnknown* module, const std::string& compiledPath, int64_t modified) {
  const int32_t size = engine->SaveModule(module, nullptr, 0);
  if (size <= 0) return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (engine->SaveModule(module, image.data(), size) != size) return false;
  return platform::WriteFileReplacing(compiledPath.c_str(), image.data(), image.size(), {.modifiedNs = modified});
}

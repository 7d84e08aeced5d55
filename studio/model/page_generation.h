// Page generation: the page template "Controls/uicompile.tpl" beside the program,
// compiled once a run and cached in "Controls/uicompile.vyhc", turns a .ui
// document into its ".aspx" page. The commands print to an output sink.
#pragma once

#include <cstdint>
#include <set>

#include "common/counted.h"
#include "common/script_object.h"
#include "common/sstring.h"
#include "studio/model/control_definitions.h"

class CProject;
class CUIDoc;
class ScriptHost;

// The compile list of the output pane as the commands see it.
class GenerationOutput {
 public:
  virtual ~GenerationOutput() = default;
  virtual void Clear() = 0;
  // The text is split at "\n" into entries.
  virtual void AddLines(const sstring& text) = 0;
};

// The compiled template, compiled or loaded from the cache as needed; empty when
// there is neither template nor cache, or no engine. Throws EString.
sobject<IScriptUnknown> GetUICompileModule(ScriptHost& host);
// Expands the template's includes and compiles it into the host; throws EString.
void CompileUITemplate(ScriptHost& host, const sstring& templatePath);
// Expands "#import<path>#" directives (a file only at its first place, 10
// levels deep at most); false with the reason in error.
bool Precompile(std::set<sstring>& visited, const sstring& baseFolder, const sstring& filePath,
                const sstring& topText, sstring& output, sstring& error, int32_t& nesting);
void SaveCompiledModule(ScriptHost& host, const sstring& cachePath);
void LoadCompiledModule(ScriptHost& host, const sstring& cachePath);

// "1.005" for 1005 ms.
sstring FormatElapsed(uint32_t milliseconds);

// The three generation commands without their windows.
void GenerateDocumentCommand(ScriptHost& host, CUIDoc& document, GenerationOutput& output);
void GenerateFileCommand(ScriptHost& host, const sstring& path, const xobject<ControlDefinitions>& definitions,
                         GenerationOutput& output);
void GenerateOpenDocumentCommand(ScriptHost& host, CUIDoc& document, GenerationOutput& output);
void GenerateProjectCommand(ScriptHost& host, const CProject& project,
                            const xobject<ControlDefinitions>& definitions, GenerationOutput& output);

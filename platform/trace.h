// Debugger output: silent unless VY_TRACE=1 (then stderr), or a sink is installed.
#pragma once

#include <functional>
#include <string>

namespace platform {

using TraceSink = std::function<void(const std::string&)>;

// True when a line would go somewhere; costly text can be skipped otherwise.
bool TraceEnabled();
// printf-style; the text may be of any length.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text as it is, never reading it as a format.
void TraceText(const char* text);
// Receives every line (the ANSI bytes, as traced) in place of stderr; nullptr restores the default.
void SetTraceSink(TraceSink sink);

}  // namespace platform

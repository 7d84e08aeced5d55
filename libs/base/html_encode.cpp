// HTML encoding by successive replacement passes.
#include "libs/base/html_encode.h"

#include <utility>

sstring HtmlEncode(sstring text) {
  static const char* const kPasses[][2] = {
      {"&", "&amp;"},  {"\"", "&quot;"}, {"<", "&lt;"},
      {">", "&gt;"},   {" ", "&nbsp;"},  {"\n", "<br>"},
      {"\t", "&nbsp;&nbsp;&nbsp;&nbsp;"},
  };
  for (const auto& pass : kPasses) text.Replace(pass[0], pass[1]);
  return text;
}

// Text made safe to place in an HTML page.
#pragma once

#include "common/sstring.h"

// "&", the double quote, "<", ">", the space, the line break and the tab become
// entities ("<br>" for the line break, four "&nbsp;" for the tab); an entity in the
// text is encoded again, and every other byte is kept.
sstring HtmlEncode(sstring text);

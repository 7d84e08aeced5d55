// Text made safe to place in an HTML page.
#pragma once

#include "common/sstring.h"

// "&", both quotes, "<", ">", the space, the line break and the tab become
// entities ("&#39;" for the single quote, "<br>" for the line break, four "&nbsp;" for
// the tab); an entity in the text is encoded again, and every other byte is kept.
sstring HtmlEncode(sstring text);

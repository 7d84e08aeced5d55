// Text made safe to place in an HTML page.
#pragma once

#include "common/sstring.h"

// "&" first, so the entities of the later passes are not encoded again.
sstring HtmlEncode(sstring text);

// The library's only export.
#include "http/http_root.h"

VY_EXPORT vyhttp* get_vyhttp() { return VyhttpRoot(); }

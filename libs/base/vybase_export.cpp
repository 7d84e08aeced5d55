// The library's only export.
#include "libs/base/vybase_root.h"

VY_EXPORT vybase* get_vybase() { return VybaseRoot(); }

// The library's only export.
#include "libs/db/vydb_root.h"

VY_EXPORT vydb* get_vydb() { return VydbRoot(); }

// The roots of the class libraries the engine found when it loaded; any may be absent.
#pragma once

#include "common/contracts/vybase.h"
#include "common/contracts/vydb.h"
#include "common/contracts/vyencrypt.h"

struct LibraryRoots {
  vybase* base = nullptr;
  vydb* db = nullptr;
  vyencrypt* encrypt = nullptr;
};

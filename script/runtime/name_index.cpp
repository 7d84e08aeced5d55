// The lock of the name indexes.
#include "script/runtime/name_index.h"

std::mutex& NameIndexLock() {
  static std::mutex lock;
  return lock;
}

// The value an executed node gives to its caller: an owning value record.
#pragma once

#include "common/vm_data.h"

using NodeValue = VmDataImpl;

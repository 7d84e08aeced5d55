// The lowest stack address down to which script calls may start on this thread.
#pragma once

#include <cstdint>

// Half of the thread's stack is kept for what a single call may still need (an
// expression nested two thousand levels, the sanitizers' larger frames); 0 when the
// stack cannot be found, which lets the call count alone bound recursion.
uintptr_t CallStackFloor();

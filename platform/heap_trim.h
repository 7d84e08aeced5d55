// Giving the heap's free memory back to the system.
#pragma once

namespace platform {

// The allocator keeps what a burst freed for its next requests; this returns the free
// pages of every arena to the system. It walks the arenas under their locks: call it when
// the process is quiet, or seldom.
void TrimHeap();

}  // namespace platform

// Giving the heap's free memory back to the system.
#pragma once

namespace platform {

// From now on large blocks are mapped on their own and unmapped when freed, and an arena
// keeps little free room at its end, instead of the allocator raising both as bursts of
// large blocks come and go and keeping what they freed for later.
void KeepHeapSmall();

// The allocator keeps what a burst freed for its next requests; this returns the free
// pages of every arena to the system. It walks the arenas under their locks: call it when
// the process is quiet, or seldom.
void TrimHeap();

}  // namespace platform

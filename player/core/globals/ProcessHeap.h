#pragma once
// The process page heap as a host makes it: out of memory ends the
// process with CTGlobals::kOutOfMemoryExitStatus and the list cookie comes
// from the secure random source. Made at most once at a time across
// threads.

#include <cstdint>

namespace coreplayer {

// Makes the heap when none exists ('returnsMemory' off keeps freed pages
// committed): whether it was made here. The caller that made it destroys
// it (KKgc::GCHeap::destroy) after its last collector. Stops the process
// when the cookie cannot be drawn.
bool createProcessHeap(uint32_t initialPages, bool returnsMemory);

} // namespace coreplayer

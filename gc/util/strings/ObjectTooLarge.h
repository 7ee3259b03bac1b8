#pragma once
// The size-limit stop of the player's utility containers: a size computation
// that would overflow ends here instead of allocating a wrapped size.

namespace KKgc {

// GCHeap::signalObjectTooLarge of the current heap: its message, then the
// out-of-memory abort. Without a heap the process stops at once. Never
// returns.
[[noreturn]] void signalUtilObjectTooLarge();

} // namespace KKgc

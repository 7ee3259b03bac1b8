#pragma once
// The size-limit stop of the player's utility containers: a size computation
// that would overflow ends here instead of allocating a wrapped size.

namespace KKgc {

// Writes "Implementation limit exceeded: attempting to allocate too-large
// object" and stops the process. Never returns.
[[noreturn]] void signalUtilObjectTooLarge();

} // namespace KKgc

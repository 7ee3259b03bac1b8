#pragma once
// Ending the process on an integrity failure (a corrupted guard word, an
// impossible state). No unwinding, no destructors, no handlers: the process
// stops where it stands.

namespace base {

// Stops at once, printing nothing.
[[noreturn]] void fatalStop();

// Writes 'message' and a newline to standard error with one write(2), then
// stops as fatalStop does. Never allocates.
[[noreturn]] void fatalStopWithMessage(const char* message);

} // namespace base

#pragma once
// The out-of-memory abort travels as this exception from GCHeap::abort to the
// innermost registered HeapEnterFrame's entry. It derives from nothing, so no
// script catch site and no std::exception handler takes it.

namespace KKgc {

struct HeapAbort {
};

// Exit status of a process ended by a heap abort that reached a thread's top.
constexpr int kHeapAbortExitStatus = 3;

// At a thread's top, once a heap abort has reached it: writes
// "<program>: the heap limit was reached" on standard error and ends the
// process with kHeapAbortExitStatus. Nothing is torn down: the heap is
// aborting, and other threads may still be inside it.
[[noreturn]] void endProcessAfterHeapAbort(const char* program);

} // namespace KKgc

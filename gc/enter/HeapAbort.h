#pragma once
// The out-of-memory abort travels as this exception from GCHeap::abort to the
// innermost registered HeapEnterFrame's entry. It derives from nothing, so no
// script catch site and no std::exception handler takes it.

namespace KKgc {

struct HeapAbort {
};

} // namespace KKgc

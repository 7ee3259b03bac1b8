#pragma once
// Telling heaps apart. Every heap is built in the same place, so its
// address cannot tell a heap from one destroyed before it; its serial can.

#include <cstdint>

namespace KKgc {

// The serial of the heap running now, new for every heap the process
// builds; 0 without a heap.
uint64_t currentHeapSerial();

} // namespace KKgc

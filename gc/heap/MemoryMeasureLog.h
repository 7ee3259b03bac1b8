#pragma once
// One line of the memory statistics: a measure in pages and in K or M, with
// its share of a base.

#include <cstdint>

namespace KKgc {

void logMemoryMeasure(const char* name, uint64_t bytes, uint64_t base);

} // namespace KKgc

#pragma once
// The nesting bound of E4X trees. The parser refuses deeper documents and
// every recursive walk (copy, comparison, writing, disposal, sizes) checks
// it, so a deep tree ends in the stack-overflow error instead of a crash.
// The VM's native stack check replaces this bound once method frames exist.

#include <cstdint>

namespace qorex {

class OxmCore;

constexpr uint32_t kMaxE4XDepth = 4096;

// Raises Error 1023 when 'depth' passes the bound.
void checkE4XDepth(OxmCore* core, uint32_t depth);

} // namespace qorex

#pragma once
// The largest byte buffer that content can make the process allocate. Every
// size that a script, a file or a peer chooses (a byte array's length or
// index, a decompression header's announced length) is checked against this
// one limit before anything is allocated, and refused beyond it.

#include <cstdint>

namespace base {

constexpr uint32_t kMaxBufferBytes = 0x40000000;   // 1 GiB

} // namespace base

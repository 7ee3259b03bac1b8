#pragma once
// The constant record of a bytecode block compiled into the program, as the
// block generator (tools/declgen) emits it: the block's digest and bytes and
// its per-method tables. A 24-byte reference form names a block by the digest.

#include <cstdint>

namespace qorex {

inline constexpr uint32_t kEmbeddedBlockDigestLength = 20;

// A compiled method body; its typed entry is cast from this by the binder.
using EmbeddedCompiledMethod = void (*)();

struct EmbeddedMethodScope {
    int32_t scope = -1;    // -1: no compiled activation scope
    int32_t extra = 0;
};

struct EmbeddedBlockDescriptor {
    uint8_t digest[kEmbeddedBlockDigestLength];
    const uint8_t* bytes;
    uint32_t length;
    uint32_t reserved;                                // 0
    const EmbeddedCompiledMethod* methodTable;        // entry i: compiled body of method i, or null
    uint32_t methodCount;
    const int32_t* methodMarks;                       // one word per method, all 0 in the library blocks
    const EmbeddedMethodScope* methodScopes;          // one pair per method, {-1, 0} in the library blocks
};

} // namespace qorex

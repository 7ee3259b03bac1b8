#pragma once
// The stack a change of the shown stack leads to, made from the shown stack
// alone (ShownStack.cpp tells when a change follows from it), and the hash
// stack records are found again by.
//
// Records are found again by their colours (holdsStack), so the hash
// decides only how often a stack's record is shared, never a pixel. It is
// the sum of one share per colour, so the stack after a change takes its
// hash from the record it came from: the leaving colour's share taken off,
// the entering one's added and the shares of the colours an opaque one
// cuts off taken off, with no pass over the colours kept.

#include "render/raster/color/RColor.h"
#include "render/raster/context/PixelRun.h"

#include <cstdint>

namespace render {

// A colour's share of the hash of every stack that holds it.
inline uint32_t stackShare(const RColor* c)
{
    return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(c)) >> 4) * 0x9e3779b97f4a7c15ull >> 32);
}

// The hash of the stack (topmost first, n colours): its shares summed.
inline uint32_t stackHash(RColor* const* stack, int32_t n)
{
    uint32_t h = 0;
    for (int32_t i = 0; i < n; ++i)
        h += stackShare(stack[i]);
    return h;
}

// The slot of a stack in a table of 2^bits entries, from its hash and size.
inline uint32_t stackSlot(uint32_t hash, int32_t n, int32_t bits)
{
    return uint32_t((uint64_t(hash + uint32_t(n) * 0x85ebca6bu) * 0xff51afd7ed558ccdull) >> (64 - bits));
}

// The stack after a change that follows from the shown stack 'from' (key:
// the colour's address, bit 0 set for leaving), made from it alone: the
// leaving colour taken out, or the entering one put above the first colour
// of a lower order (no colour of its order is active) unless an opaque
// colour above it ends the stack, and the stack cut after it where it is
// opaque. 'from' is shorter than the stack limit, so the stack made here is
// never cut by it. Its colours go into 'stack' (their count returned) and
// its hash into 'hash', from 'from.hash'. Inline in the walk's learning of
// a change, as the copy of the colours the record is made from.
[[gnu::always_inline]] inline int32_t stackAfterChange(const StackRecord& from, uintptr_t key, RColor** stack, uint32_t& hash)
{
    RColor* c = reinterpret_cast<RColor*>(key & ~uintptr_t(1));
    uint32_t h = from.hash;
    int32_t n = 0;
    if (key & 1) {
        for (int32_t i = 0; i < from.count; ++i)
            if (from.colors[i] != c)
                stack[n++] = from.colors[i];
        hash = h - uint32_t(from.count - n) * stackShare(c);
        return n;
    }
    int32_t i = 0;
    while (i < from.count && from.colors[i]->layerOrder > c->layerOrder)
        stack[n++] = from.colors[i++];
    if (i == from.count && n && stack[n - 1]->seeThrough == 0) {
        hash = h;
        return n;
    }
    stack[n++] = c;
    h += stackShare(c);
    if (c->seeThrough == 0) {
        for (; i < from.count; ++i)
            h -= stackShare(from.colors[i]);
        hash = h;
        return n;
    }
    while (i < from.count)
        stack[n++] = from.colors[i++];
    hash = h;
    return n;
}

} // namespace render

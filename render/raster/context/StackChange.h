#pragma once
// An entry of the context's table of the stack changes the walk has learnt
// in the current band.

#include <cstdint>

namespace render {

struct StackRecord;

// What a stack became when one colour entered or left the walk's list (key:
// the colour's address, bit 0 set for leaving); 'band' tells the bands'
// entries apart.
struct StackChange {
    const StackRecord* from;
    uintptr_t key;
    const StackRecord* to;
    uint32_t band;
};

} // namespace render

#pragma once
// The virtual-table slot of a view client operation, for the tables that
// check every operation sits in its slot.

#include <cstdint>
#include <cstring>

namespace coreplayer::test {

// The slot a pointer to a virtual member names (the pointer holds 1 + the
// slot's byte offset); -1 for a member that is not virtual.
template<typename F>
int slotOf(F f)
{
    static_assert(sizeof f == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    std::memcpy(words, &f, sizeof words);
    return words[0] & 1 ? int((words[0] - 1) / sizeof(void*)) : -1;
}

} // namespace coreplayer::test

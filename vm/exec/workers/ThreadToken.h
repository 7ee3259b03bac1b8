#pragma once
// A cheap identity of the calling thread, for owner fields: distinct for
// every live thread, never null.

namespace qorex {

inline const void* currentThreadToken()
{
    static thread_local char token;
    return &token;
}

} // namespace qorex

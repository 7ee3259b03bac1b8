/*
 * Identifies a thread by the nonzero address of its thread-local marker.
 */
#include "gc/heap/HeapLock.h"

namespace KKgc {

uintptr_t HeapLock::currentThreadToken()
{
    static thread_local char marker;
    return reinterpret_cast<uintptr_t>(&marker);
}

} // namespace KKgc

#include "gc/vmpi/VMPIAlloc.h"

#include "base/FatalStop.h"

#include <cstdlib>
#include <cstring>

// Minimal form; the heap's out-of-memory protocol (free-memory signal, one
// retry, then the abort) replaces the fatal stop below once the page heap exists.
void* VMPI_alloc(size_t size, uint32_t flags)
{
    void* p = (flags & KKgc::kAllocZero) ? calloc(1, size ? size : 1) : malloc(size ? size : 1);
    if (!p && !(flags & KKgc::kAllocCanFail))
        base::fatalStopWithMessage("error: out of memory");
    return p;
}

void VMPI_free(void* pointer)
{
    free(pointer);
}

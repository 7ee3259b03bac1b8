#pragma once
// A system-heap block (VMPI_alloc) owned by a scope and released with VMPI_free.

#include "base/vmpi/VMPIAlloc.h"

#include <memory>

namespace qorex {

struct VMPIFree {
    void operator()(void* block) const { VMPI_free(block); }
};

template<class T>
using VMPIOwned = std::unique_ptr<T, VMPIFree>;

} // namespace qorex

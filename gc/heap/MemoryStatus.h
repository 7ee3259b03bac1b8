#pragma once
// Memory pressure as the heap reports it to the rest of the system.

#include <cstdint>

namespace KKgc {

enum class MemoryStatus : uint32_t {
    FreeMemoryRequest = 0,  // not a status: the request to free memory if possible
    Normal = 1,
    SoftLimit = 2,
    Aborting = 3,           // final
};

// Told of status changes and asked to free memory, with the heap lock
// released: a listener may allocate.
class MemoryStatusListener {
public:
    virtual ~MemoryStatusListener() = default;
    virtual void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) = 0;
};

} // namespace KKgc

#pragma once
// Address-space and page primitives of the platform. The page heap reserves
// one inaccessible range and changes protection inside it; nothing here is
// ever asked to unmap a part of a live reservation.

#include <cstddef>
#include <cstdint>

// The system page size (4096 when the system does not report one).
size_t VMPI_getPageSize();

// Reserves 'size' bytes of inaccessible address space (no swap is reserved).
// With a non-null 'address' the range must start there: if the system puts
// it elsewhere (or the place is taken), nothing stays mapped and null is
// returned.
void* VMPI_reserveAddressRange(void* address, size_t size);

// Makes a reserved range readable and writable.
bool VMPI_commitRange(void* address, size_t size);

// Writes in the pages of a committed range in one call, as first writes
// would one fault each (the pages stay zero). False when the system cannot
// (then the first writes fault as usual).
bool VMPI_populateRange(void* address, size_t size);

// Drops the pages of a committed range (they read as zero when committed
// again) and makes it inaccessible; the range stays reserved.
bool VMPI_decommitRange(void* address, size_t size);

// Unmaps a whole reservation.
bool VMPI_releaseRange(void* address, size_t size);

// Page-aligned system memory, for heaps that do not reserve address space.
void* VMPI_allocPageAligned(size_t size);
void VMPI_freePageAligned(void* address);

// The leading decimal number of the kernel release string (0 if unknown).
uint32_t VMPI_kernelRelease();

// Private resident pages of the process (clean and dirty), 0 if unknown.
size_t VMPI_getTaskMemoryPages();

// Resident bytes of the pages of [start, start + size) (mincore).
size_t VMPI_residentBytesInRange(const void* start, size_t size);

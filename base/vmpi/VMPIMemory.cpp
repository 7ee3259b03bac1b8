#include "base/vmpi/VMPIMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

const size_t s_pageSize = [] {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? size_t(size) : size_t(4096);
}();

// Calls 'visit' with (start, end, private bytes) for every mapping
// listed in /proc/self/smaps.
template<typename Visit>
bool forEachMapping(Visit visit)
{
    FILE* smaps = fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    char line[512];
    uintptr_t start = 0, end = 0;
    size_t privateBytes = 0;
    bool inMapping = false;
    auto flush = [&] { if (inMapping) visit(start, end, privateBytes); };
    while (fgets(line, sizeof line, smaps)) {
        unsigned long a, b;
        size_t kb;
        if (sscanf(line, "%lx-%lx ", &a, &b) == 2) {
            flush();
            start = a;
            end = b;
            privateBytes = 0;
            inMapping = true;
        } else if (sscanf(line, "Private_Clean: %zu kB", &kb) == 1 || sscanf(line, "Private_Dirty: %zu kB", &kb) == 1) {
            privateBytes += kb * 1024;
        }
    }
    flush();
    fclose(smaps);
    return true;
}

} // namespace

size_t VMPI_getPageSize()
{
    return s_pageSize;
}

void* VMPI_reserveAddressRange(void* address, size_t size)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    if (address)
        flags |= MAP_FIXED_NOREPLACE;
    void* base = mmap(address, size, PROT_NONE, flags, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    if (address && base != address) {   // kernels that ignore MAP_FIXED_NOREPLACE
        munmap(base, size);
        return nullptr;
    }
    return base;
}

bool VMPI_commitRange(void* address, size_t size)
{
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool VMPI_populateRange(void* address, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    return madvise(address, size, MADV_POPULATE_WRITE) == 0;
#else
    (void)address;
    (void)size;
    return false;
#endif
}

bool VMPI_decommitRange(void* address, size_t size)
{
    if (madvise(address, size, MADV_DONTNEED) != 0)
        return false;
    return mprotect(address, size, PROT_NONE) == 0;
}

bool VMPI_releaseRange(void* address, size_t size)
{
    return munmap(address, size) == 0;
}

void* VMPI_allocPageAligned(size_t size)
{
    void* p = nullptr;
    if (posix_memalign(&p, VMPI_getPageSize(), size) != 0)
        return nullptr;
    return p;
}

void VMPI_freePageAligned(void* address)
{
    free(address);
}

uint32_t VMPI_kernelRelease()
{
    utsname name;
    if (uname(&name) != 0)
        return 0;
    return uint32_t(strtoul(name.release, nullptr, 10));
}

size_t VMPI_getTaskMemoryPages()
{
    size_t total = 0;
    forEachMapping([&](uintptr_t, uintptr_t, size_t privateBytes) { total += privateBytes; });
    return total / VMPI_getPageSize();
}

size_t VMPI_residentBytesInRange(const void* start, size_t size)
{
    const size_t page = VMPI_getPageSize();
    uintptr_t lo = uintptr_t(start) & ~(page - 1);
    size_t pages = (uintptr_t(start) + size - lo + page - 1) / page;
    size_t resident = 0;
    unsigned char vector[256];
    for (size_t done = 0; done < pages;) {
        size_t chunk = pages - done < sizeof vector ? pages - done : sizeof vector;
        if (mincore(reinterpret_cast<void*>(lo + done * page), chunk * page, vector) != 0)
            return 0;
        for (size_t i = 0; i < chunk; ++i)
            resident += vector[i] & 1;
        done += chunk;
    }
    return resident * page;
}

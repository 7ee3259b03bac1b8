#include "gc/containers/ListGuard.h"

#include "base/FatalStop.h"

namespace KKgc {

void cookieCheckFailed()
{
    base::fatalStop();
}

void tracedListCheckFailed()
{
    base::fatalStop();
}

void dataListCheckFailed()
{
    base::fatalStop();
}

void listTooLarge()
{
    GCHeap::instance()->signalObjectTooLarge();
}

uint32_t listGrowthFor(uint32_t needed)
{
    uint64_t items = uint64_t(needed) + needed / 4;
    if (items > UINT32_MAX)
        listTooLarge();
    return uint32_t(items);
}

} // namespace KKgc

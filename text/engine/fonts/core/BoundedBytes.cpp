/*
 * Lengths are tested before memcpy or memcmp runs, and the outcome comes back as the return value.
 */
#include "text/engine/fonts/core/BoundedBytes.h"

#include <cstring>

namespace fontengine {

int checkedCopy(void* destination, size_t destinationLength, const void* source, size_t sourceLength)
{
    if (!destination || !source)
        return -1;
    if (destinationLength < sourceLength)
        return -2;
    std::memcpy(destination, source, sourceLength);
    return 0;
}

int boundedCompare(const void* a, size_t aLength, const void* b, size_t bLength)
{
    if (aLength < bLength)
        return -1;
    // An empty b matches without calling memcmp, so neither pointer is read.
    if (bLength == 0)
        return 0;
    return std::memcmp(a, b, bLength);
}

size_t boundedLength(const char* text, size_t maximum)
{
    if (!text)
        return 0;
    size_t n = 0;
    // The limit is tested first, so text[maximum] is never read.
    while (n < maximum && text[n] != 0)
        ++n;
    return n;
}

} // namespace fontengine

/*
 * Scans for the first zero unit; a surrogate pair counts as two.
 */
#include "gc/util/unicode/WideString.h"

namespace KKgc {

size_t wideStrLen(const uint16_t* units)
{
    size_t n = 0;
    while (units[n])
        ++n;
    return n;
}

} // namespace KKgc

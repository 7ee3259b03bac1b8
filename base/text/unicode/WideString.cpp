#include "base/text/unicode/WideString.h"

#include "base/text/casemap/CaseMap.h"

namespace base {

namespace {

template<typename Map>
int compareUnits(const uint16_t* a, const uint16_t* b, size_t n, Map map)
{
    for (size_t i = 0; i < n; ++i) {
        int ua = map(a[i]);
        int ub = map(b[i]);
        if (ua != ub || ua == 0)
            return ua - ub;
    }
    return 0;
}

inline uint16_t sameUnit(uint16_t u) { return u; }

} // namespace

size_t wideStrLen(const uint16_t* units)
{
    size_t n = 0;
    while (units[n])
        ++n;
    return n;
}

uint16_t* wideStrCpy(uint16_t* dst, const uint16_t* src)
{
    size_t i = 0;
    do {
        dst[i] = src[i];
    } while (src[i++]);
    return dst;
}

int wideStrCmp(const uint16_t* a, const uint16_t* b)
{
    return compareUnits(a, b, SIZE_MAX, sameUnit);
}

int wideStrnCmp(const uint16_t* a, const uint16_t* b, size_t n)
{
    return compareUnits(a, b, n, sameUnit);
}

int wideStrnicmp(const uint16_t* a, const uint16_t* b, size_t n)
{
    return compareUnits(a, b, n, toLowerCaseUnit);
}

void wideToUpperInPlace(uint16_t* units)
{
    for (; *units; ++units)
        *units = toUpperCaseUnit(*units);
}

void wideToLowerInPlace(uint16_t* units)
{
    for (; *units; ++units)
        *units = toLowerCaseUnit(*units);
}

} // namespace base

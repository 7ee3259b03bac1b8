/*
 * Copies filters and numbers between native lists and script arrays; effects are cloned both ways,
 * so neither side shares an object with the other.
 */
#include "render/bitmaps/filters/LegacyFilterArrays.h"

#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"

namespace render {

namespace {
constexpr int32_t kFirstFilterKind = 28, kLastFilterKind = 36;
}

void filtersToLegacyArray(const FilterEffectList& list, LegacyFilterArray& newArray)
{
    for (FilterEffect* e = list.head(); e; e = e->nextInList())
        newArray.pushFilter(e->clone());
}

void filtersFromLegacyArray(FilterEffectList& list, const LegacyFilterArray* array)
{
    // Runs before the null check, so a null array still leaves the list empty.
    list.clear();
    if (!array)
        return;
    for (int32_t i = 0, n = array->length(); i < n; ++i) {
        const FilterEffect* e = array->filterAt(i);
        // The shader's kind 0 falls outside this range and is dropped.
        if (e && e->legacyKind() >= kFirstFilterKind && e->legacyKind() <= kLastFilterKind)
            list.append(e->clone());
    }
}

bool readLegacyNumberArray(const LegacyFilterArray* array, float* out, int32_t count)
{
    if (!array)
        return false;
    int32_t length = array->length();
    // With count 4 and an array of 2 numbers, out gets those two, then 0 and 0.
    for (int32_t i = 0; i < count; ++i)
        out[i] = i < length ? float(array->numberAt(i)) : 0.0f;
    return true;
}

} // namespace render

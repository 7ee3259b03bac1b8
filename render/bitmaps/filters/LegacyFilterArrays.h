#pragma once
// The exchange of filter lists with the legacy script engine's arrays of
// filter objects, and its arrays of numbers that the filter argument lists
// turn into matrices. The engine's side is the array seam below; a value
// that is not a legacy object (after following an indirection box) is a
// null array.

#include <cstdint>
#include <memory>

namespace render {

class FilterEffect;
class FilterEffectList;

class LegacyFilterArray {
public:
    virtual int32_t length() const = 0;
    // The effect held by element i when it is a legacy object with a native
    // filter; null for any other element.
    virtual const FilterEffect* filterAt(int32_t i) const = 0;
    // Element i as a number (CorePlayer::atomToNumberCoerced).
    virtual double numberAt(int32_t i) const = 0;
    // Appends a new legacy filter object holding 'effect'.
    virtual void pushFilter(std::unique_ptr<FilterEffect> effect) = 0;

protected:
    ~LegacyFilterArray() = default;
};

// One legacy filter object per filter, in list order, pushed onto a new
// empty array (ScriptAtom::setNewArray); each holds a clone.
void filtersToLegacyArray(const FilterEffectList& list, LegacyFilterArray& newArray);
// Empties the list; then, for an array, appends clones of the effects of
// its legacy filter objects (kinds 28 to 36), in order, skipping the other
// elements.
void filtersFromLegacyArray(FilterEffectList& list, const LegacyFilterArray* array);
// For an array: 'count' floats, element i (0 beyond the length); true.
// False, nothing written, for a null array.
bool readLegacyNumberArray(const LegacyFilterArray* array, float* out, int32_t count);

} // namespace render

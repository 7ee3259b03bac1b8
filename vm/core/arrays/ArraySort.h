#pragma once
// Sorting any object with a length: the options, the comparators and the
// treatment of undefined and missing elements. Defined elements are
// ordered by a quicksort on an index array (not stable); undefined ones
// follow, then the missing ones, whose indices end up deleted.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class OxmCore;
struct ArrayMaker;
struct CompatibilityRecord;

namespace sort_options {
constexpr int32_t kCaseInsensitive = 1;
constexpr int32_t kDescending = 2;
constexpr int32_t kUniqueSort = 4;
constexpr int32_t kReturnIndexedArray = 8;
constexpr int32_t kNumeric = 16;
} // namespace sort_options

// A script comparator: the call of a function with 'receiver' as this.
// Script errors it raises pass through the sort.
class SortComparator {
public:
    virtual Atom compare(Atom receiver, Atom a, Atom b) = 0;

protected:
    ~SortComparator() = default;
};

// The compatibility bit that sets comparatorResultToNumber.
constexpr uint32_t kComparatorResultToNumber = 0x100;

struct SortCompatibility {
    // A comparator's result is signed after ToNumber (else an integer's
    // sign, or the sign of the integer part, so 0.5 is equal).
    bool comparatorResultToNumber = false;
};

namespace array_natives {

// The receiver (sorted in place), an Array of former indices with
// kReturnIndexedArray, or the integer 0 when kUniqueSort finds two equal
// elements. Undefined for a non-object receiver. A null comparator sorts
// by the options. TypeError 1034 for a numeric sort over a value whose
// number is NaN.
Atom sort(OxmCore* core, const ArrayMaker& maker, Atom receiver, int32_t options, SortComparator* comparator = nullptr,
          SortCompatibility compat = {});

// Array.prototype.sort's arguments: none, options (a number), or a
// Function with options (a number) after it; anything else raises TypeError
// Compatibility bit 0x100 of the running code's record chooses how a
// comparator's result is read.
Atom sortWithArguments(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args,
                       const CompatibilityRecord& compatibility);

// Sorting by fields: 'names' a String (one field) or an Array of names;
// 'options' a number for every field or an Array of per-field options.
Atom sortOn(OxmCore* core, const ArrayMaker& maker, Atom receiver, Atom names, Atom options);

} // namespace array_natives
} // namespace qorex

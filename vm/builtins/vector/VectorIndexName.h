#pragma once
// Classifying a property name of a vector: not numeric, numeric but not an
// index (negative, fractional or beyond 32 bits), or an index.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

enum class VectorNameKind : uint8_t { NotNumeric, NotAnIndex, Index };

struct VectorName {
    VectorNameKind kind;
    uint32_t index;   // meaningful for Index
};

// A negative integer atom is an index of 2^31 and above, which then fails the range checks.
VectorName parseVectorIndexName(Atom name);
// A string name that begins with "-".
bool isNegativeLookingName(Atom name);

} // namespace qorex

#include "vm/builtins/vector/VectorIndexName.h"

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cmath>

namespace qorex {

VectorName parseVectorIndexName(Atom name)
{
    // An int is an index; any other non-string is no number.
    if (isIntegerAtom(name))
        return {VectorNameKind::Index, uint32_t(integerAtomValue(name))};
    if (!isStringAtom(name))
        return {VectorNameKind::NotNumeric, 0};
    String* s = atomPointer<String>(name);
    // A canonical index text.
    uint32_t index = 0;
    if (String::parseIndex(s, index))
        return {VectorNameKind::Index, index};
    // Only a text starting with a digit or '-' can read as a number.
    if (s->length() == 0)
        return {VectorNameKind::NotNumeric, 0};
    char16_t first = s->codeUnitAt(0);
    if (first != '-' && (first < '0' || first > '9'))
        return {VectorNameKind::NotNumeric, 0};
    // A number that is a non-negative int is an index; any other is a bad one.
    double value = String::toNumber(s);
    if (std::isnan(value))
        return {VectorNameKind::NotNumeric, 0};
    int32_t asInt = OxmCore::doubleToInt32(value);
    if (double(asInt) == value && asInt >= 0)
        return {VectorNameKind::Index, uint32_t(asInt)};
    return {VectorNameKind::NotAnIndex, 0};
}

bool isNegativeLookingName(Atom name)
{
    if (!isStringAtom(name))
        return false;
    String* s = atomPointer<String>(name);
    return s->length() > 0 && s->codeUnitAt(0) == '-';
}

} // namespace qorex

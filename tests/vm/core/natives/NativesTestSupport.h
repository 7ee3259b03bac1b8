#pragma once
// Strings in and out of the natives' tests as UTF-16 text, and small checks
// the tests share.

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <string>

namespace qorex::test {

inline String* stringOf(OxmCore* core, const std::u16string& units)
{
    return CoreStrings::of(core).newStringUTF16(units.data(), int32_t(units.size()));
}

inline std::u16string unitsOf(const String* s)
{
    std::u16string out;
    for (int32_t i = 0; i < s->length(); ++i)
        out += s->codeUnitAt(i);
    return out;
}

// An integral double in the int32_t range.
inline bool fitsInt32(double d)
{
    return d >= -2147483648.0 && d <= 2147483647.0 && d == std::floor(d);
}

} // namespace qorex::test

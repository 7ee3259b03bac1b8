#pragma once
// Strings in and out of the natives' tests as UTF-16 text.

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::test {

inline String* stringOf(OxmCore* core, const std::u16string& units)
{
    return core->newStringUTF16(units.data(), int32_t(units.size()));
}

inline std::u16string unitsOf(const String* s)
{
    std::u16string out;
    for (int32_t i = 0; i < s->length(); ++i)
        out += s->codeUnitAt(i);
    return out;
}

} // namespace qorex::test

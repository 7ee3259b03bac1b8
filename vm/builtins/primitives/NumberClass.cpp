/*
 * Converts values to Number and formats numbers as text by handing the work to NumberNatives.
 */
#include "vm/builtins/primitives/NumberClass.h"

#include "vm/core/natives/NumberNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

// argv + 1 steps over the receiver slot, which argc does not count.
Atom NumberClass::construct(int32_t argc, Atom* argv) { return NumberNatives::construct(core(), argv + 1, argc); }

String* NumberClass::_numberToString(double n, int32_t radix) { return NumberNatives::_numberToString(core(), n, radix); }

String* NumberClass::_convert(double n, int32_t precision, int32_t mode)
{
    // The mode arrives as a plain integer, so values outside the three forms are filtered here.
    // Precision is then not looked at: mode 7 with precision 500 gives the plain text of n.
    auto form = DoubleToStringMode(mode);
    if (form != DoubleToStringMode::Fixed && form != DoubleToStringMode::Precision && form != DoubleToStringMode::Exponential)
        return core()->doubleToString(n);
    return NumberNatives::_convert(core(), n, precision, form, core()->currentCompatibilityFlags());
}

double NumberClass::_minValue() { return NumberNatives::_minValue(); }

} // namespace qorex

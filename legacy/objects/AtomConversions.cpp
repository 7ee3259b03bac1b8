/*
 * Converts script values to C++ numbers, Booleans and text without calling back into script. The
 * integer and finite forms build on toNumber with its default version, so undefined reaches them
 * as NaN and becomes 0.
 */
#include "legacy/objects/AtomConversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace legacy {

double toNumber(const ScriptAtom& value, int32_t version)
{
    if (value.isNumber())
        return value.numberValue();
    if (value.isBoolean())
        return value.booleanValue() ? 1 : 0;
    if (value.isString()) {
        const std::string text(value.stringValue());
        const char* begin = text.c_str();
        while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')
            ++begin;
        // Without this test strtod would convert nothing and return 0, so a blank string would
        // count as 0.
        if (!*begin)
            return std::numeric_limits<double>::quiet_NaN();
        char* end = nullptr;
        const double number = std::strtod(begin, &end);
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
            ++end;
        // Anything left after the number spoils it: " 12 " gives 12, "12px" gives NaN.
        return *end ? std::numeric_limits<double>::quiet_NaN() : number;
    }
    if (value.isUndefined() || value.isNull())
        return version >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0;
    return std::numeric_limits<double>::quiet_NaN();
}

double toFiniteNumber(const ScriptAtom& value)
{
    const double number = toNumber(value);
    return std::isfinite(number) ? number : 0;
}

int32_t toRoundedInt(const ScriptAtom& value)
{
    const double number = toFiniteNumber(value);
    const double rounded = std::round(number);   // half away from zero
    // The limits are tested before the cast, since casting a double outside the int32_t range is
    // undefined. 2.5 gives 3, -2.5 gives -3 and 3e9 gives INT32_MAX.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

bool toBoolean(const ScriptAtom& value, int32_t version)
{
    if (value.isBoolean())
        return value.booleanValue();
    if (value.isNumber()) {
        const double number = value.numberValue();
        return number != 0 && !std::isnan(number);
    }
    if (value.isString()) {
        // The string "0" is true from version 7 on but false before, where "abc" is false as well
        // because its number is NaN.
        if (version >= 7)
            return !value.stringValue().empty();
        const double number = toNumber(value);
        return number != 0 && !std::isnan(number);
    }
    return value.isObject();
}

std::string numberText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Below this limit the cast to int64_t is exact: 3.0 gives "3". From 1e15 on the general
    // format takes over and gives "1e+15".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(int64_t(value));
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string toString(const ScriptAtom& value)
{
    if (value.isString())
        return std::string(value.stringValue());
    if (value.isNumber())
        return numberText(value.numberValue());
    if (value.isBoolean())
        return value.booleanValue() ? "true" : "false";
    if (value.isNull())
        return "null";
    if (value.isObject())
        return "[object Object]";
    return "undefined";
}

} // namespace legacy

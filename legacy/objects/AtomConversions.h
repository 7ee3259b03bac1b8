#pragma once
// The legacy engine's conversions of values, as its natives use them.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <string>

namespace legacy {

// undefined and null 0 (NaN from content of version 7 on), Booleans 1 or 0,
// strings by their numeric text (empty or malformed: NaN), objects NaN.
double toNumber(const ScriptAtom& value, int32_t version = 7);
// A number argument of a native: NaN and infinities count as 0.
double toFiniteNumber(const ScriptAtom& value);
// An integer argument of a native: NaN and infinities 0, otherwise rounded
// half away from zero and clamped to the 32-bit range.
int32_t toRoundedInt(const ScriptAtom& value);
// Numbers other than 0 and NaN, non-empty strings (from version 7 on; a
// string of older content converts through its number) and objects are true.
bool toBoolean(const ScriptAtom& value, int32_t version = 7);
// "undefined", "null", "true", "false", numbers in the engine's shortest
// form (integers without a point, NaN, Infinity, -Infinity), strings as
// they are, objects "[object Object]".
std::string toString(const ScriptAtom& value);
// The text of a number as toString gives it.
std::string numberText(double value);

} // namespace legacy

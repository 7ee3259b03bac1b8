#pragma once
// The legacy engine's conversions of values, by the rules of the running
// content (ConversionRules). Every conversion looks through a bound-value
// box first.
//
// Number modes: 0 plain, 1 strict (a failed conversion is NaN even for
// version-4 code, and decimal text must be read whole). The failure value
// is NaN, except 0 for version-4 code outside mode 1.
//
// Conversions of objects call their "valueOf" or "toString" methods; with
// no interpreter only native methods run, and an object without one gives
// the rule's substitute.

#include "legacy/objects/ConversionRules.h"
#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <string>

namespace KKgc {
class String16Context;
class StringRep16;
}

namespace legacy {

class ScriptHeap;
class ScriptObject;

// Hints of toPrimitive.
enum class PrimitiveHint : uint8_t { Default = 0, Number = 1, String = 2 };

// Numbers: not 0 and not NaN; undefined and null false; strings by
// emptiness under the version-7 rules, else by their number; clips and
// objects true.
bool atomToBoolean(const ScriptAtom& value, const ConversionRules& rules = {});

// The full conversion: undefined and null 0 before the version-7 rules in
// mode 0, else the failure value; Booleans 0 or 1; text read as a number
// (below); clips the failure value; objects through toPrimitive (Number
// hint), the failure value when that stays an object.
//
// Text from version 6 on (or with no context): "0x" or "0X" after an
// optional sign is read in radix 16 from the third character, '0' and
// octal digits only in radix 8 (both strict; a failed read is NaN); other
// text, and all text below version 6, is read as a decimal number.
double convertToNumber(const ScriptAtom& value, const ConversionRules& rules = {}, int mode = 0);
// Numbers as they are; a Number object its value; any other object is
// refused (reported) and gives 0; the rest through convertToNumber.
double atomToNumber(const ScriptAtom& value, const ConversionRules& rules = {}, int mode = 0);
// Numbers as they are, everything else through convertToNumber.
double atomToNumberCoerced(const ScriptAtom& value, const ConversionRules& rules = {}, int mode = 0);
// Integers as they are; otherwise the coerced number by the ToInt32 rule
// (NaN and infinities 0, truncated, modulo 2^32 into the signed range).
int32_t atomToInt(const ScriptAtom& value, const ConversionRules& rules = {});
// The ToInt32 rule alone.
int32_t toInt32Modular(double value);

// The 8-bit text: numbers in the engine's 15-digit form; undefined
// "undefined" under the version-7 rules, else ""; null "null"; Booleans
// "true" and "false" ("1" and "0" for version-4 code); strings as they
// are; clips their target path in dot form, as the heap's clip answers
// give it (ClipMemberAnswers::clipTargetPath; "" without them, and for a
// clip that went); a String object its text; another
// object the string its "toString" gives, else "[type Function]" or
// "[type Object]".
std::string atomToCString(const ScriptAtom& value, const ConversionRules& rules = {});
// Objects other than String objects are refused (reported): "".
std::string atomToCStringStrict(const ScriptAtom& value, const ConversionRules& rules = {});
// A name: names as they are, the rest as atomToCString with Booleans as
// words, interned in 'heap'.
ScriptAtom atomToStringAtom(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules = {});
ScriptAtom atomToStringAtomStrict(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules = {});

// The value's text as a StringRep16 of 'context': the cached name of a small
// non-negative integer when its legacy mark agrees with the content version
// (marked for version 5 and below), else a new string of the value's text
// in that version (the shared empty string for empty text).
KKgc::StringRep16* atomToStringRep16(KKgc::String16Context& context, const ScriptAtom& value, const ConversionRules& rules = {});
// Objects other than String objects are refused (reported): the empty string.
KKgc::StringRep16* atomToStringRep16Strict(KKgc::String16Context& context, const ScriptAtom& value, const ConversionRules& rules = {});

// Non-objects are their own primitive. For an object the Default hint is
// String for a Date and Number otherwise; String calls "toString", Number
// "valueOf"; the result is undefined when there is no such method. True
// when the result is not an object.
bool toPrimitive(const ScriptAtom& value, ScriptAtom& out, PrimitiveHint hint, const ConversionRules& rules = {});

// Objects as they are; undefined, null and clips null; numbers, strings
// and Booleans wrapped: a new object constructed by the global "Number",
// "String" or "Boolean" (null when the heap has no such function or the
// construction refused the object).
ScriptObject* atomToObject(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules = {});
// The object a value names where an object is required: an object, the
// clip object of a movie-clip reference (null once it went); numbers,
// strings and Booleans are refused with a message to the rules' report,
// and they, undefined and null give null.
ScriptObject* atomToObjectStrict(const ScriptAtom& value, const ConversionRules& rules = {});
// The same as a value; the wrapper of a boxed value is boxed under the
// same binding. True when an object resulted.
bool toObjectForPrimitive(ScriptHeap& heap, const ScriptAtom& value, ScriptAtom& out, const ConversionRules& rules = {});

// The engine's ==: the same word; values of one type by their contents
// (integers and numbers as one type, strings and names as one); null and
// undefined equal each other; a number and a string as numbers; a Boolean
// as its number; objects through their primitives (Number hint).
bool looseEquals(const ScriptAtom& a, const ScriptAtom& b, const ConversionRules& rules = {});

// The natives' argument rules: a number with NaN and infinities as 0, and
// an integer rounded half away from zero and clamped to 32 bits.
double toFiniteNumber(const ScriptAtom& value, const ConversionRules& rules = {});
int32_t toRoundedInt(const ScriptAtom& value, const ConversionRules& rules = {});

} // namespace legacy

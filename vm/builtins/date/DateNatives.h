#pragma once
// The native half of script Date on atoms: what DateClass and DateObject
// do once their arguments are unpacked. Argument conversions (ToNumber,
// ToString) go through the core and pass on whatever they raise; nothing
// here raises itself.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class Date;
class OxmCore;
class String;

namespace DateNatives {

// First fields of setFields: 1 year ... 7 milliseconds; negated for UTC.
constexpr int32_t kSetFullYear = 1;
constexpr int32_t kSetMonth = 2;
constexpr int32_t kSetDate = 3;
constexpr int32_t kSetHours = 4;
constexpr int32_t kSetMinutes = 5;
constexpr int32_t kSetSeconds = 6;
constexpr int32_t kSetMilliseconds = 7;

// Date.parse: the parser over ToString(text); NaN when it fails. Not clipped.
double parse(OxmCore* core, Atom text);
double parseString(const String* text);

// Date.UTC(year, month, date = 1, hours = 0, minutes = 0, seconds = 0,
// ms = 0, ...rest): not clipped, rest ignored.
double utc(OxmCore* core, const Atom* argv, int32_t argc);

// new Date(...): no argument the current time; one a String parsed, any
// other value ToNumber, clipped; two to seven local components, not clipped.
Date construct(OxmCore* core, const Atom* argv, int32_t argc);

// Date(...) called as a function: the current time in string form 0.
String* callAsFunction(OxmCore* core);

// String form 'formatIndex' (DateForm); the empty string for another index.
String* toString(OxmCore* core, const Date& date, int32_t formatIndex);

// The field setter: arguments fill the fields from |firstField| up to the
// milliseconds; the first that converts to NaN makes the date invalid.
// Returns the new time value.
double setFields(OxmCore* core, Date& date, int32_t firstField, const Atom* argv, int32_t argc);

// setTime(t = undefined): the stored, clipped time value.
double setTime(OxmCore* core, Date& date, const Atom* argv, int32_t argc);

} // namespace DateNatives

} // namespace qorex

// The compiled bodies of Date: the TV3 string forms and field setters over
// the private natives, the public accessors over the TV3 methods, and the
// prototype functions, which check their receiver (TypeError 1034) and
// call the TV3 method of their name through the dispatch table.

#include "scriptblocks/builtin/classes/Date.h"

#include "vm/builtins/date/DateNatives.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <initializer_list>

namespace qorex::scriptblocks::builtin {

namespace {

using C = classes::Date;

// The arguments a caller gave, in order: the declared ones it passed, then
// the rest. A field setter converts at most seven (year to milliseconds).
struct GivenArgs {
    // Sizes the buffer and bounds both loops. The switch in setter has a case for each count up to
    // this value, so raising it needs more cases there.
    static constexpr int32_t kMax = 7;
    // Entries from count onwards are never initialised, so readers must stop at count.
    Atom atoms[kMax];
    int32_t count = 0;
    // Separates an omitted argument from one passed as undefined, which the atoms alone cannot
    // show. setMonth(5) yields count 1 and drops the declared date; setMonth(5, undefined) yields
    // count 2 and keeps it.
    GivenArgs(script::Env env, std::initializer_list<Atom> declared, ArrayObject* rest)
    {
        // The count belongs to the script call that env stands for, so this object must be built
        // with the env of the body whose parameters are listed.
        int32_t passed = env.argumentCount();
        for (Atom a : declared) {
            // Leaving here skips the rest array as well, which has nothing to add once a declared
            // argument was omitted or the buffer is full.
            if (count == passed || count == kMax)
                return;
            atoms[count++] = a;
        }
        // A null rest is accepted as empty. For setFullYear, with three declared arguments, at
        // most four more are taken and later ones are dropped without being converted.
        for (uint32_t i = 0; rest && i < rest->getLength() && count < kMax; ++i)
            atoms[count++] = rest->getUintProperty(i);
    }
};

// firstField says which field the first value belongs to, and its sign says which clock: the UTC
// setters pass the negated constant. This needs each constant to be nonzero, since 0 and its
// negation would be the same.
double setFields(script::Env env, DateObject* self, int32_t firstField, std::initializer_list<Atom> declared,
                 ArrayObject* rest)
{
    // Lives in this frame, so the pointer passed on is valid only for the length of the call
    // below.
    GivenArgs given(env, declared, rest);
    return self->setFields(firstField, given.atoms, given.count);
}

// The receiver of a prototype function as a Date; TypeError 1034 otherwise.
Atom thisDate(script::Env env, Atom self) { return script::checkThis(env, self, BuiltinClassId::Date); }

// Goes through callMethod by method id, so a subclass's override is what runs. The receiver is not
// checked here; callers pass either a typed DateObject's atom or the result of thisDate.
double callNumber(script::Env env, Atom self, uint32_t method, script::Args args = {})
{
    return script::toNumber(env, script::callMethod(env, self, method, args));
}

// Checks the receiver itself, unlike callNumber, so the prototype string functions can pass their
// receiver straight in.
String* callString(script::Env env, Atom self, uint32_t method)
{
    return script::coerceString(env, script::callMethod(env, thisDate(env, self), method));
}

// The receiver check runs before the dispatch, since a method id of Date has meaning only on a
// Date.
double getter(script::Env env, Atom self, uint32_t method) { return callNumber(env, thisDate(env, self), method); }

// A prototype setter: the TV3 method with the arguments given.
double setter(script::Env env, Atom self, uint32_t method, std::initializer_list<Atom> declared, ArrayObject* rest)
{
    // Done before the arguments are gathered, so a wrong receiver is refused first. The arguments
    // stay unconverted atoms; turning them into numbers is left to the method called.
    Atom date = thisDate(env, self);
    GivenArgs given(env, declared, rest);
    const Atom* a = given.atoms;
    // A braced argument list has its length fixed in the source, hence one case per count. Padding
    // to a single length would not do: the TV3 setter counts its own arguments, and a padded
    // undefined would count as a given field.
    switch (given.count) {
    case 0: return callNumber(env, date, method);
    case 1: return callNumber(env, date, method, {a[0]});
    case 2: return callNumber(env, date, method, {a[0], a[1]});
    case 3: return callNumber(env, date, method, {a[0], a[1], a[2]});
    case 4: return callNumber(env, date, method, {a[0], a[1], a[2], a[3]});
    case 5: return callNumber(env, date, method, {a[0], a[1], a[2], a[3], a[4]});
    case 6: return callNumber(env, date, method, {a[0], a[1], a[2], a[3], a[4], a[5]});
    // Reached for seven only, since GivenArgs never holds more.
    default: return callNumber(env, date, method, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    }
}

// An accessor setter: the TV3 setter with the one value.
void setOne(script::Env env, DateObject* self, uint32_t method, double value)
{
    // The one value makes the called setter see an argument count of 1, so date.fullYear = 2020
    // hands over the year and no month or date. The number the setter answers is dropped, as an
    // assignment has no use for it.
    script::callMethod(env, self, method, {script::toAtom(env, value)});
}

// No receiver check is needed, because self already has the type DateObject.
double getOne(script::Env env, DateObject* self, uint32_t method) { return callNumber(env, self->atom(), method); }

} // namespace

// ---- Initializers. ----

// The date value is made by DateClass::construct; nothing else to set up.
void DateBodies::instanceInit(script::Env, DateObject*, Atom, Atom, Atom, Atom, Atom, Atom, Atom) { }


// ---- TV3 methods. ----

double DateBodies::setTime(script::Env env, DateObject* self, Atom t) { return self->_setTime(script::toNumber(env, t)); }

// The string forms differ only in the DateForm given to the one native, which takes it as a plain
// integer.
String* DateBodies::toString(script::Env, DateObject* self) { return self->_toString(int32_t(DateForm::String)); }
String* DateBodies::toDateString(script::Env, DateObject* self) { return self->_toString(int32_t(DateForm::DateString)); }
String* DateBodies::toTimeString(script::Env, DateObject* self) { return self->_toString(int32_t(DateForm::TimeString)); }
String* DateBodies::toLocaleString(script::Env, DateObject* self) { return self->_toString(int32_t(DateForm::LocaleString)); }
String* DateBodies::toLocaleDateString(script::Env, DateObject* self)
{
    return self->_toString(int32_t(DateForm::LocaleDateString));
}
String* DateBodies::toLocaleTimeString(script::Env, DateObject* self)
{
    return self->_toString(int32_t(DateForm::LocaleTimeString));
}
String* DateBodies::toUTCString(script::Env, DateObject* self) { return self->_toString(int32_t(DateForm::UTCString)); }

// The field setters: the given arguments from the named field onwards.
double DateBodies::setFullYear(script::Env env, DateObject* self, Atom year, Atom month, Atom date, ArrayObject* rest)
{
    // For setFullYear(2020, 1) two arguments were passed, so the values are 2020 and 1 with count
    // 2, and the declared date is left out although the parameter exists.
    return setFields(env, self, DateNatives::kSetFullYear, {year, month, date}, rest);
}
double DateBodies::setMonth(script::Env env, DateObject* self, Atom month, Atom date, ArrayObject* rest)
{
    // Values past the date come from rest in field order: setMonth(0, 15, 12) declares month and
    // date and finds the hours as the first rest entry.
    return setFields(env, self, DateNatives::kSetMonth, {month, date}, rest);
}
double DateBodies::setDate(script::Env env, DateObject* self, Atom date, ArrayObject* rest) { return setFields(env, self, DateNatives::kSetDate, {date}, rest); }
double DateBodies::setHours(script::Env env, DateObject* self, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    // Here the four declared parameters already run through to milliseconds.
    return setFields(env, self, DateNatives::kSetHours, {hours, minutes, seconds, ms}, rest);
}
double DateBodies::setMinutes(script::Env env, DateObject* self, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setFields(env, self, DateNatives::kSetMinutes, {minutes, seconds, ms}, rest);
}
double DateBodies::setSeconds(script::Env env, DateObject* self, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setFields(env, self, DateNatives::kSetSeconds, {seconds, ms}, rest);
}
double DateBodies::setMilliseconds(script::Env env, DateObject* self, Atom ms, ArrayObject* rest)
{
    // The count is not trimmed to the fields left after the first: setMilliseconds(1, 2, 3) hands
    // over three values.
    return setFields(env, self, DateNatives::kSetMilliseconds, {ms}, rest);
}
double DateBodies::setUTCFullYear(script::Env env, DateObject* self, Atom year, Atom month, Atom date, ArrayObject* rest)
{
    // The minus sign is the one difference from setFullYear; the declared list must stay the same
    // so that both fill the fields in the same order.
    return setFields(env, self, -DateNatives::kSetFullYear, {year, month, date}, rest);
}
double DateBodies::setUTCMonth(script::Env env, DateObject* self, Atom month, Atom date, ArrayObject* rest)
{
    return setFields(env, self, -DateNatives::kSetMonth, {month, date}, rest);
}
double DateBodies::setUTCDate(script::Env env, DateObject* self, Atom date, ArrayObject* rest) { return setFields(env, self, -DateNatives::kSetDate, {date}, rest); }
double DateBodies::setUTCHours(script::Env env, DateObject* self, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    // Negated as in the other UTC setters; without the sign the values would be applied as local
    // hours.
    return setFields(env, self, -DateNatives::kSetHours, {hours, minutes, seconds, ms}, rest);
}
double DateBodies::setUTCMinutes(script::Env env, DateObject* self, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setFields(env, self, -DateNatives::kSetMinutes, {minutes, seconds, ms}, rest);
}
double DateBodies::setUTCSeconds(script::Env env, DateObject* self, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setFields(env, self, -DateNatives::kSetSeconds, {seconds, ms}, rest);
}
double DateBodies::setUTCMilliseconds(script::Env env, DateObject* self, Atom ms, ArrayObject* rest)
{
    return setFields(env, self, -DateNatives::kSetMilliseconds, {ms}, rest);
}

// ---- Public accessors over the TV3 methods. ----

double DateBodies::get_fullYear(script::Env env, DateObject* self) { return getOne(env, self, C::getFullYear); }
// The accessors dispatch to the TV3 method instead of the native, so a subclass that overrides
// setFullYear also changes what assigning fullYear does.
void DateBodies::set_fullYear(script::Env env, DateObject* self, double v) { setOne(env, self, C::setFullYear, v); }
double DateBodies::get_month(script::Env env, DateObject* self) { return getOne(env, self, C::getMonth); }
// The value passes through unadjusted, so months count from 0 as in the methods: 0 is January.
void DateBodies::set_month(script::Env env, DateObject* self, double v) { setOne(env, self, C::setMonth, v); }
// The day of the month; the day of the week is get_day.
double DateBodies::get_date(script::Env env, DateObject* self) { return getOne(env, self, C::getDate); }
void DateBodies::set_date(script::Env env, DateObject* self, double v) { setOne(env, self, C::setDate, v); }
double DateBodies::get_hours(script::Env env, DateObject* self) { return getOne(env, self, C::getHours); }
void DateBodies::set_hours(script::Env env, DateObject* self, double v) { setOne(env, self, C::setHours, v); }
double DateBodies::get_minutes(script::Env env, DateObject* self) { return getOne(env, self, C::getMinutes); }
void DateBodies::set_minutes(script::Env env, DateObject* self, double v) { setOne(env, self, C::setMinutes, v); }
double DateBodies::get_seconds(script::Env env, DateObject* self) { return getOne(env, self, C::getSeconds); }
void DateBodies::set_seconds(script::Env env, DateObject* self, double v) { setOne(env, self, C::setSeconds, v); }
double DateBodies::get_milliseconds(script::Env env, DateObject* self) { return getOne(env, self, C::getMilliseconds); }
void DateBodies::set_milliseconds(script::Env env, DateObject* self, double v) { setOne(env, self, C::setMilliseconds, v); }
// The accessor carries UTC as a suffix where the method has it in the middle: fullYearUTC maps to
// getUTCFullYear. A wrong pairing would still compile, because method ids are plain integers.
double DateBodies::get_fullYearUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCFullYear); }
void DateBodies::set_fullYearUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCFullYear, v); }
double DateBodies::get_monthUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCMonth); }
void DateBodies::set_monthUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCMonth, v); }
double DateBodies::get_dateUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCDate); }
void DateBodies::set_dateUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCDate, v); }
double DateBodies::get_hoursUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCHours); }
void DateBodies::set_hoursUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCHours, v); }
double DateBodies::get_minutesUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCMinutes); }
void DateBodies::set_minutesUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCMinutes, v); }
double DateBodies::get_secondsUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCSeconds); }
void DateBodies::set_secondsUTC(script::Env env, DateObject* self, double v) { setOne(env, self, C::setUTCSeconds, v); }
double DateBodies::get_millisecondsUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCMilliseconds); }
// Returns nothing, whereas the method it calls answers a number; setOne discards that.
void DateBodies::set_millisecondsUTC(script::Env env, DateObject* self, double v)
{
    setOne(env, self, C::setUTCMilliseconds, v);
}
double DateBodies::get_time(script::Env env, DateObject* self) { return getOne(env, self, C::getTime); }
// Leads to setTime, which replaces the time value as a whole and does not go through the field
// setters.
void DateBodies::set_time(script::Env env, DateObject* self, double v) { setOne(env, self, C::setTime, v); }
// This accessor and the two weekday ones below have no setter here: their values follow from the
// time value and are not fields that can be set.
double DateBodies::get_timezoneOffset(script::Env env, DateObject* self) { return getOne(env, self, C::getTimezoneOffset); }
double DateBodies::get_day(script::Env env, DateObject* self) { return getOne(env, self, C::getDay); }
double DateBodies::get_dayUTC(script::Env env, DateObject* self) { return getOne(env, self, C::getUTCDay); }

// ---- Prototype functions. ----

double DateBodies::prototype_setTime(script::Env env, Atom self, Atom t)
{
    // Checked before t is converted, so a wrong receiver is refused before the conversion can run
    // script. The check also makes the atomPointer cast on the next line valid.
    Atom date = thisDate(env, self);
    // Calls the native directly, unlike the other prototype setters, so a subclass's override of
    // setTime is not entered from here.
    return atomPointer<DateObject>(date)->_setTime(script::toNumber(env, t));
}
// Dispatches to valueOf and not to getTime, so overriding one of the two leaves the other as it
// was.
double DateBodies::prototype_valueOf(script::Env env, Atom self) { return getter(env, self, C::valueOf); }
String* DateBodies::prototype_toString(script::Env env, Atom self)
{
    // Goes straight to the native, where the other string forms dispatch. An overriding toString
    // can therefore call this function without being entered again.
    return atomPointer<DateObject>(thisDate(env, self))->_toString(int32_t(DateForm::String));
}
String* DateBodies::prototype_toDateString(script::Env env, Atom self) { return callString(env, self, C::toDateString); }
String* DateBodies::prototype_toTimeString(script::Env env, Atom self) { return callString(env, self, C::toTimeString); }
String* DateBodies::prototype_toLocaleString(script::Env env, Atom self) { return callString(env, self, C::toLocaleString); }
String* DateBodies::prototype_toLocaleDateString(script::Env env, Atom self)
{
    return callString(env, self, C::toLocaleDateString);
}
String* DateBodies::prototype_toLocaleTimeString(script::Env env, Atom self)
{
    return callString(env, self, C::toLocaleTimeString);
}
String* DateBodies::prototype_toUTCString(script::Env env, Atom self) { return callString(env, self, C::toUTCString); }
// The key is not used.
Atom DateBodies::prototype_toJSON(script::Env env, Atom self, String*)
{
    // Dispatched by method id, unlike prototype_toString above, so a subclass's toString also
    // shapes the text used for JSON.
    return script::toAtom(env, callString(env, self, C::toString));
}

// The getters from here down differ only in the method id, which must match the function's own
// name; the receiver check and the conversion to a number are in getter.
double DateBodies::prototype_getUTCFullYear(script::Env env, Atom self) { return getter(env, self, C::getUTCFullYear); }
double DateBodies::prototype_getUTCMonth(script::Env env, Atom self) { return getter(env, self, C::getUTCMonth); }
double DateBodies::prototype_getUTCDate(script::Env env, Atom self) { return getter(env, self, C::getUTCDate); }
double DateBodies::prototype_getUTCDay(script::Env env, Atom self) { return getter(env, self, C::getUTCDay); }
double DateBodies::prototype_getUTCHours(script::Env env, Atom self) { return getter(env, self, C::getUTCHours); }
double DateBodies::prototype_getUTCMinutes(script::Env env, Atom self) { return getter(env, self, C::getUTCMinutes); }
double DateBodies::prototype_getUTCSeconds(script::Env env, Atom self) { return getter(env, self, C::getUTCSeconds); }
double DateBodies::prototype_getUTCMilliseconds(script::Env env, Atom self)
{
    return getter(env, self, C::getUTCMilliseconds);
}
double DateBodies::prototype_getFullYear(script::Env env, Atom self) { return getter(env, self, C::getFullYear); }
double DateBodies::prototype_getMonth(script::Env env, Atom self) { return getter(env, self, C::getMonth); }
double DateBodies::prototype_getDate(script::Env env, Atom self) { return getter(env, self, C::getDate); }
double DateBodies::prototype_getDay(script::Env env, Atom self) { return getter(env, self, C::getDay); }
double DateBodies::prototype_getHours(script::Env env, Atom self) { return getter(env, self, C::getHours); }
double DateBodies::prototype_getMinutes(script::Env env, Atom self) { return getter(env, self, C::getMinutes); }
double DateBodies::prototype_getSeconds(script::Env env, Atom self) { return getter(env, self, C::getSeconds); }
double DateBodies::prototype_getMilliseconds(script::Env env, Atom self) { return getter(env, self, C::getMilliseconds); }
double DateBodies::prototype_getTimezoneOffset(script::Env env, Atom self)
{
    return getter(env, self, C::getTimezoneOffset);
}
double DateBodies::prototype_getTime(script::Env env, Atom self) { return getter(env, self, C::getTime); }

double DateBodies::prototype_setFullYear(script::Env env, Atom self, Atom year, Atom month, Atom date, ArrayObject* rest)
{
    // The arguments are counted twice, once here and once in the TV3 method. For setFullYear(2020,
    // 1, 29, 12) three are declared and 12 is in rest; setter calls with four values, and the
    // method again finds 12 in its own rest.
    return setter(env, self, C::setFullYear, {year, month, date}, rest);
}
double DateBodies::prototype_setMonth(script::Env env, Atom self, Atom month, Atom date, ArrayObject* rest)
{
    return setter(env, self, C::setMonth, {month, date}, rest);
}
// With one declared parameter, up to six further values are taken from rest.
double DateBodies::prototype_setDate(script::Env env, Atom self, Atom date, ArrayObject* rest) { return setter(env, self, C::setDate, {date}, rest); }
double DateBodies::prototype_setHours(script::Env env, Atom self, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setHours, {hours, minutes, seconds, ms}, rest);
}
double DateBodies::prototype_setMinutes(script::Env env, Atom self, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setMinutes, {minutes, seconds, ms}, rest);
}
double DateBodies::prototype_setSeconds(script::Env env, Atom self, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setSeconds, {seconds, ms}, rest);
}
double DateBodies::prototype_setMilliseconds(script::Env env, Atom self, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setMilliseconds, {ms}, rest);
}
double DateBodies::prototype_setUTCFullYear(script::Env env, Atom self, Atom year, Atom month, Atom date, ArrayObject* rest)
{
    // No negated field constant here: the method id selects the UTC setter, and that method
    // applies the sign itself.
    return setter(env, self, C::setUTCFullYear, {year, month, date}, rest);
}
double DateBodies::prototype_setUTCMonth(script::Env env, Atom self, Atom month, Atom date, ArrayObject* rest)
{
    return setter(env, self, C::setUTCMonth, {month, date}, rest);
}
double DateBodies::prototype_setUTCDate(script::Env env, Atom self, Atom date, ArrayObject* rest)
{
    return setter(env, self, C::setUTCDate, {date}, rest);
}
double DateBodies::prototype_setUTCHours(script::Env env, Atom self, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    // The declared list must name the parameters in signature order, because GivenArgs matches
    // them to the argument count by position: with two arguments passed, the first two listed are
    // kept.
    return setter(env, self, C::setUTCHours, {hours, minutes, seconds, ms}, rest);
}
double DateBodies::prototype_setUTCMinutes(script::Env env, Atom self, Atom minutes, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setUTCMinutes, {minutes, seconds, ms}, rest);
}
double DateBodies::prototype_setUTCSeconds(script::Env env, Atom self, Atom seconds, Atom ms, ArrayObject* rest)
{
    return setter(env, self, C::setUTCSeconds, {seconds, ms}, rest);
}
double DateBodies::prototype_setUTCMilliseconds(script::Env env, Atom self, Atom ms, ArrayObject* rest)
{
    // An omitted ms leaves count at 0, so the method is called with no arguments instead of an
    // undefined one.
    return setter(env, self, C::setUTCMilliseconds, {ms}, rest);
}

} // namespace qorex::scriptblocks::builtin

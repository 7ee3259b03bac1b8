#pragma once
// The instances of script Date: one time value. The natives are thin
// layers over Date and DateNatives; the field getters are _get with a
// fixed DateProperty, the field setters setFields with a fixed first field.

#include "vm/builtins/date/Date.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class String;

class DateObject final : public OxmObject {
public:
    // The instance factory's form (subclass instances): the current time.
    DateObject(DispatchTable* ivtable, OxmObject* delegate);
    DateObject(DispatchTable* ivtable, OxmObject* delegate, const Date& date);
    ~DateObject() override;

    static DateObject* create(DispatchTable* ivtable, OxmObject* delegate, const Date& date);

    const Date& date() const { return m_date; }
    Date& date() { return m_date; }
    void debugFormat(ValuePrinter& printer) const override;

    // ---- Natives. ----
    double valueOf() { return m_date.getTime(); }
    String* _toString(int32_t index);
    double _setTime(double value);
    double _get(int32_t index) { return m_date.getDateProperty(index); }

    double getUTCFullYear() { return get(DateProperty::UTCFullYear); }
    double getUTCMonth() { return get(DateProperty::UTCMonth); }
    double getUTCDate() { return get(DateProperty::UTCDate); }
    double getUTCDay() { return get(DateProperty::UTCDay); }
    double getUTCHours() { return get(DateProperty::UTCHours); }
    double getUTCMinutes() { return get(DateProperty::UTCMinutes); }
    double getUTCSeconds() { return get(DateProperty::UTCSeconds); }
    double getUTCMilliseconds() { return get(DateProperty::UTCMilliseconds); }
    double getFullYear() { return get(DateProperty::FullYear); }
    double getMonth() { return get(DateProperty::Month); }
    double getDate() { return get(DateProperty::Date); }
    double getDay() { return get(DateProperty::Day); }
    double getHours() { return get(DateProperty::Hours); }
    double getMinutes() { return get(DateProperty::Minutes); }
    double getSeconds() { return get(DateProperty::Seconds); }
    double getMilliseconds() { return get(DateProperty::Milliseconds); }
    double getTimezoneOffset() { return get(DateProperty::TimezoneOffset); }
    double getTime() { return get(DateProperty::Time); }

    // The field setters: arguments from the field onwards (DateNatives::setFields).
    double _setFullYear(ArrayObject* args);
    double _setMonth(ArrayObject* args);
    double _setDate(ArrayObject* args);
    double _setHours(ArrayObject* args);
    double _setMinutes(ArrayObject* args);
    double _setSeconds(ArrayObject* args);
    double _setMilliseconds(ArrayObject* args);
    double _setUTCFullYear(ArrayObject* args);
    double _setUTCMonth(ArrayObject* args);
    double _setUTCDate(ArrayObject* args);
    double _setUTCHours(ArrayObject* args);
    double _setUTCMinutes(ArrayObject* args);
    double _setUTCSeconds(ArrayObject* args);
    double _setUTCMilliseconds(ArrayObject* args);

    // setFields over the elements of 'args' (null: none), or over atoms.
    double setFields(int32_t firstField, ArrayObject* args);
    double setFields(int32_t firstField, const Atom* argv, int32_t argc);

private:
    double get(DateProperty property) const { return m_date.getDateProperty(property); }

    Date m_date;
};

} // namespace qorex

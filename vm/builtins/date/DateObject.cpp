/*
 * Holds the creation and the changing natives of Date instances. Each field setter names its first
 * field and passes the script's argument array to setFields, which copies the elements into a
 * small atom array and hands it to DateNatives together with m_date. The date is changed in place,
 * and the returned number is the time value after the change. Text forms take the same route
 * through DateNatives but leave the date as it is.
 */
#include "vm/builtins/date/DateObject.h"

#include "vm/builtins/date/DateNatives.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex {

namespace {

// Arguments past the milliseconds field are never read.
constexpr uint32_t kMaxFieldArguments = DateNatives::kSetMilliseconds;

} // namespace

DateObject::DateObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }

DateObject::DateObject(DispatchTable* ivtable, OxmObject* delegate, const Date& date)
    : OxmObject(ivtable, delegate)
    , m_date(date)
{
}

DateObject::~DateObject() = default;

DateObject* DateObject::create(DispatchTable* ivtable, OxmObject* delegate, const Date& date)
{
    // The core is reached through the dispatch table because no object exists yet to ask. The
    // memory comes from the core's collector, and the constructor then runs in it by placement
    // new.
    void* memory = OxmObject::allocate(ivtable->toplevel()->core()->gc(), ivtable, sizeof(DateObject));
    return new (memory) DateObject(ivtable, delegate, date);
}

void DateObject::debugFormat(ValuePrinter& printer) const
{
    // Prints the raw time value, not a calendar form, so it needs no time zone.
    printer.writeCString("Date(").writeDouble(m_date.getTime()).writeChar(')');
}

String* DateObject::_toString(int32_t index) { return DateNatives::toString(core(), m_date, index); }

double DateObject::_setTime(double value)
{
    m_date.setTime(value);
    // Read back rather than returning the argument, since setTime may store a clipped value.
    return m_date.getTime();
}

double DateObject::setFields(int32_t firstField, ArrayObject* args)
{
    Atom argv[kMaxFieldArguments];
    uint32_t argc = args ? args->getLength() : 0;
    // The cap keeps the copy inside argv: an array of ten elements is read as its first seven.
    // Entries from argc on stay uninitialised and must not be read.
    if (argc > kMaxFieldArguments)
        argc = kMaxFieldArguments;
    for (uint32_t i = 0; i < argc; ++i)
        argv[i] = args->getUintProperty(i);
    // The atom pointer and signed count select the other overload, so this is not recursion.
    return setFields(firstField, argv, int32_t(argc));
}

double DateObject::setFields(int32_t firstField, const Atom* argv, int32_t argc)
{
    return DateNatives::setFields(core(), m_date, firstField, argv, argc);
}

double DateObject::_setFullYear(ArrayObject* args) { return setFields(DateNatives::kSetFullYear, args); }
// The array's first element is the month and a second one the date, as slots are filled upwards
// from the first field.
double DateObject::_setMonth(ArrayObject* args) { return setFields(DateNatives::kSetMonth, args); }
double DateObject::_setDate(ArrayObject* args) { return setFields(DateNatives::kSetDate, args); }
double DateObject::_setHours(ArrayObject* args) { return setFields(DateNatives::kSetHours, args); }
double DateObject::_setMinutes(ArrayObject* args) { return setFields(DateNatives::kSetMinutes, args); }
double DateObject::_setSeconds(ArrayObject* args) { return setFields(DateNatives::kSetSeconds, args); }
double DateObject::_setMilliseconds(ArrayObject* args) { return setFields(DateNatives::kSetMilliseconds, args); }
// The negated constant selects UTC. This works because the numbering starts at 1; a field numbered
// 0 would have no negative form.
double DateObject::_setUTCFullYear(ArrayObject* args) { return setFields(-DateNatives::kSetFullYear, args); }
double DateObject::_setUTCMonth(ArrayObject* args) { return setFields(-DateNatives::kSetMonth, args); }
double DateObject::_setUTCDate(ArrayObject* args) { return setFields(-DateNatives::kSetDate, args); }
double DateObject::_setUTCHours(ArrayObject* args) { return setFields(-DateNatives::kSetHours, args); }
double DateObject::_setUTCMinutes(ArrayObject* args) { return setFields(-DateNatives::kSetMinutes, args); }
double DateObject::_setUTCSeconds(ArrayObject* args) { return setFields(-DateNatives::kSetSeconds, args); }
double DateObject::_setUTCMilliseconds(ArrayObject* args) { return setFields(-DateNatives::kSetMilliseconds, args); }

} // namespace qorex

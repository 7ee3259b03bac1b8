/*
 * Builds the class object of script Date and passes script calls on to DateNatives. Both
 * constructors end in makePrototype, so the prototype is in place before construct uses it as the
 * delegate of a new instance. The date arithmetic and argument conversions happen in DateNatives,
 * which gets the core and the raw atoms.
 */
#include "vm/builtins/date/DateClass.h"

#include "vm/builtins/date/DateNatives.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace qorex {

DateClass* DateClass::create(DispatchTable* cvtable) { return newBuiltinClassObject<DateClass>(cvtable); }

DateClass::DateClass(DispatchTable* cvtable) : ClassClosure(cvtable) { makePrototype(); }

DateClass::DateClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance)
{
    makePrototype();
}

DateClass::~DateClass() = default;

// The prototype is a Date with time value NaN, made under the "Date" label
// of the call stack (interned only for a sampler, which is what reads it).
void DateClass::makePrototype()
{
    OxmCore* c = core();
    CallStackEntry entry(c, c->sampler() ? c->strings().internConstantString("Date") : nullptr);
    ClassClosure* objectClass = toplevel()->objectClass();
    // Without an Object class the prototype is made with a null delegate.
    OxmObject* delegate = objectClass ? objectClass->prototype() : nullptr;
    setPrototype(DateObject::create(ivtable(), delegate, Date(NAN)));
}

Atom DateClass::construct(int32_t argc, Atom* argv)
{
    // Slot 0 of argv is not a script argument and argc does not count it, hence the step of one.
    Date date = DateNatives::construct(core(), argv + 1, argc);
    return DateObject::create(ivtable(), prototype(), date)->atom();
}

Atom DateClass::call(int32_t, Atom*) { return DateNatives::callAsFunction(core())->toAtom(); }

double DateClass::parse(Atom s) { return DateNatives::parse(core(), s); }

double DateClass::UTC(Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms, ArrayObject*)
{
    // All seven slots are passed, so the defaults inside DateNatives::utc never apply on this
    // path.
    Atom fields[] = {year, month, date, hours, minutes, seconds, ms};
    return DateNatives::utc(core(), fields, 7);
}

} // namespace qorex

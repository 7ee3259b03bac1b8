// Entry points of compiled code: operators, conversions and boxing.

#include "vm/exec/aot/AotRuntime.h"

#include "base/Saturating.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/aot/AotRuntimeSupport.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <cmath>

namespace qorex {

using aot::toplevelOf;

Atom AotRuntime::opAdd(OxmCore* core, Atom left, Atom right) { return ExecHelpers::opAddCompiled(core, left, right); }

int32_t AotRuntime::equals(OxmCore* core, Atom a, Atom b) { return core->equals(a, b) == kTrueAtom; }
int32_t AotRuntime::strictEquals(OxmCore* core, Atom a, Atom b) { return core->strictEquals(a, b) == kTrueAtom; }

// a <= b is !(b < a), except that the comparison with NaN answers undefined.
int32_t AotRuntime::lessEquals(OxmCore* core, Atom a, Atom b) { return core->compareLessThan(b, a) == kFalseAtom; }
int32_t AotRuntime::greaterEquals(OxmCore* core, Atom a, Atom b) { return core->compareLessThan(a, b) == kFalseAtom; }

int32_t AotRuntime::stringEquals(String* a, String* b) { return String::equalsNullable(a, b); }

int32_t AotRuntime::instanceOf(MethodFrame* frame, Atom value, Atom ctor) { return toplevelOf(frame)->instanceOf(value, ctor); }

int32_t AotRuntime::isTypeLate(MethodFrame* frame, Atom value, Atom type)
{
    Toplevel* toplevel = toplevelOf(frame);
    return toplevel->core()->isType(value, toplevel->toClassITraits(type));
}

Atom AotRuntime::asType(MethodFrame* frame, Atom value, Atom type)
{
    return isTypeLate(frame, value, type) ? value : kNullObjectAtom;
}

Atom AotRuntime::inOperator(MethodFrame* frame, Atom name, Atom object) { return toplevelOf(frame)->inOperator(name, object); }

String* AotRuntime::typeOf(OxmCore* core, Atom value) { return core->typeOf(value); }
Atom AotRuntime::toPrimitive(OxmCore* core, Atom value) { return core->toPrimitive(value); }
double AotRuntime::atomToNumber(OxmCore* core, Atom value) { return core->atomToNumber(value); }
int32_t AotRuntime::atomToInt32(OxmCore* core, Atom value) { return core->atomToInt32(value); }
int32_t AotRuntime::atomToInt32Alias(OxmCore* core, Atom value) { return core->atomToInt32(value); }
int32_t AotRuntime::atomToBoolean(OxmCore* core, Atom value) { return core->atomToBoolean(value); }

String* AotRuntime::coerceToString(OxmCore* core, Atom value)
{
    return isNullOrUndefinedAtom(value) ? nullptr : core->atomToString(value);
}

String* AotRuntime::convertToString(OxmCore* core, Atom value) { return core->atomToString(value); }
String* AotRuntime::toXMLString(OxmCore* core, Atom value) { return core->xmlText().toXMLString(value); }
String* AotRuntime::concatStrings(OxmCore* core, String* a, String* b) { return core->strings().concatStrings(a, b); }
Atom AotRuntime::undefinedToNull(Atom value) { return value == kUndefinedAtom ? kNullObjectAtom : value; }
Atom AotRuntime::doubleToAtom(OxmCore* core, double value) { return core->doubleToAtom(value); }
Atom AotRuntime::uintToAtom(OxmCore* core, uint32_t value) { return core->uintToAtom(value); }
int32_t AotRuntime::doubleToInt32(double value) { return OxmCore::doubleToInt32(value); }
int32_t AotRuntime::doubleToBoolean(double value) { return !(value == 0 || std::isnan(value)); }
uint32_t AotRuntime::doubleToUint(double value) { return base::saturatingToUInt32(value); }
double AotRuntime::numberAtomToDouble(Atom value) { return numberAtomValue(value); }
uint32_t AotRuntime::numberAtomToUint(Atom value) { return base::saturatingToUInt32(numberAtomValue(value)); }

int32_t AotRuntime::numberAtomToIntOrZero(Atom value)
{
    return isNullAtom(value) ? 0 : base::saturatingToInt32(numberAtomValue(value));
}

void* AotRuntime::atomToPointer(Atom value) { return reinterpret_cast<void*>(value & ~uintptr_t(7)); }
void* AotRuntime::atomToPointerAlias(Atom value) { return atomToPointer(value); }
int32_t AotRuntime::isTrueAtom(Atom value) { return value == kTrueAtom; }
double AotRuntime::fmod(double a, double b) { return std::fmod(a, b); }

} // namespace qorex

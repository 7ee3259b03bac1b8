// The compiled bodies and natives of the worked example.

#include "scriptblocks/example/classes/Counter.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::example {


// The start value is added to what the slot already holds, not stored over it, so the slot's
// declared default has to be in place before this runs. With a declared 100 and a start of 5 the
// count becomes 105.
void CounterBodies::instanceInit(script::Env, CounterObject* self, int32_t start)
{
    CounterSlots::set_m_count(self, CounterSlots::get_m_count(self) + start);
}

double CounterBodies::add(script::Env, CounterObject* self, double n)
{
    // The argument is cut toward zero before the addition, so 2.5 adds 2 and -7.9 adds -7. The
    // count itself stays an int, and only the returned value is widened to double.
    int32_t next = CounterSlots::get_m_count(self) + int32_t(n);
    CounterSlots::set_m_count(self, next);
    return next;
}

Atom CounterBodies::fail(script::Env env, CounterObject*, String* message)
{
    CoreErrors::of(env.core()).throwErrorV(BuiltinClassId::RangeError, 1125, message);
}

// Calls fail through the receiver's dispatch table and catches the error by type.
String* CounterBodies::guarded(script::Env env, CounterObject* self, String* message)
{
    String* caught = nullptr;
    // The first handler whose class matches runs. fail raises a RangeError, so the TypeError
    // handler is passed over and the result is "range". Had nothing been thrown, caught would
    // still be null.
    script::tryCatch(env, [&] { script::callMethod(env, self, classes::Counter::fail, {Atom(message) | AtomTag::kString}); },
                     {{BuiltinClassId::TypeError, [&](Atom) { caught = CoreStrings::of(env.core()).internConstantString("type"); }},
                      {BuiltinClassId::RangeError, [&](Atom) { caught = CoreStrings::of(env.core()).internConstantString("range"); }}});
    return caught;
}

} // namespace qorex::scriptblocks::example

namespace qorex {

int32_t CounterObject::get_value() { return scriptblocks::example::CounterSlots::get_m_count(this); }

int32_t CounterClass::total(ArrayObject* counters)
{
    int32_t sum = 0;
    // An empty array gives 0. Counters holding 108 and 100 give 208.
    for (uint32_t i = 0; i < counters->getLength(); ++i)
        sum += static_cast<CounterObject*>(atomPointer<OxmObject>(counters->getUintProperty(i)))->get_value();
    return sum;
}

} // namespace qorex

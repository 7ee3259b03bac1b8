/*
 * Runs script callbacks over an object's indexed elements and starts its sort. every, forEach and
 * some share one walk, forEachResult, and differ in the Stop value they pass and in how they read
 * its answer. sort turns its argument list into a compare function and option bits, then leaves
 * the ordering to the array sort. The caller object supplies the core, and for sort also the
 * collector and the toplevel.
 */
#include "vm/builtins/vector/VectorCallbackNatives.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/arrays/ArraySort.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::vector_natives {

namespace {

constexpr int32_t kMethodClosureThisError = 1510;

enum class Stop { Never, AtNotTrue, AtTrue };

// True when the walk ran to its end without stopping.
bool forEachResult(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject, Stop stop)
{
    if (!isObjectAtom(o) || !callback)
        return true;
    OxmCore* core = caller->core();
    // Tested before the length is read, so the error comes even when there are no elements.
    if (callback->isMethodClosure() && !isNullAtom(thisObject))
        core->throwErrorV(BuiltinClassId::TypeError, kMethodClosureThisError);
    OxmObject* object = atomPointer<OxmObject>(o);
    uint32_t n = object->getLengthProperty();
    for (uint32_t i = 0; i < n; ++i) {
        Atom args[3] = {object->getUintProperty(i), core->uintToAtom(i), o};
        Atom result = callback->callWith(thisObject, 3, args);
        // Only the true atom itself counts: a callback returning the number 1 stops every and does
        // not stop some.
        if ((stop == Stop::AtNotTrue && result != kTrueAtom) || (stop == Stop::AtTrue && result == kTrueAtom))
            return false;
    }
    return true;
}

// Borrows the function, so it must not outlive it. The script's answer is handed back as an atom,
// with its interpretation left to the sort.
class FunctionComparator final : public SortComparator {
public:
    explicit FunctionComparator(FunctionObject* function) : m_function(function) { }
    Atom compare(Atom receiver, Atom a, Atom b) override
    {
        Atom args[2] = {a, b};
        return m_function->callWith(receiver, 2, args);
    }

private:
    FunctionObject* m_function;
};

[[noreturn]] void throwNotSortable(OxmCore* core, Atom value)
{
    core->throwErrorV(BuiltinClassId::TypeError, object_error::kCoercionFailed, valueText(core, value),
                      core->internConstantString("Function"));
}

int32_t optionBits(OxmCore* core, Atom value)
{
    // Null, undefined and strings are refused here, not converted to a number.
    if (!isNumberAtom(value))
        throwNotSortable(core, value);
    return core->atomToInt32(value);
}

} // namespace

bool every(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    // With no elements nothing stops the walk, so the answer is true.
    return forEachResult(caller, o, callback, thisObject, Stop::AtNotTrue);
}

void forEach(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    forEachResult(caller, o, callback, thisObject, Stop::Never);
}

bool some(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject)
{
    if (!isObjectAtom(o) || !callback)
        return false;
    // A completed walk means that no result was true, hence the negation; an empty object gives
    // false.
    return !forEachResult(caller, o, callback, thisObject, Stop::AtTrue);
}

Atom sort(OxmObject* caller, Atom o, ArrayObject* args)
{
    if (!isObjectAtom(o))
        return kUndefinedAtom;
    OxmCore* core = caller->core();
    uint32_t argc = args ? args->getLength() : 0;
    FunctionObject* function = nullptr;
    int32_t options = 0;
    if (argc > 0) {
        Atom first = args->getUintProperty(0);
        // An object that is not a function leaves this null and then fails in optionBits.
        function = isObjectAtom(first) ? dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(first)) : nullptr;
        if (function) {
            // A second argument is read only after a function: (f, 2) gives options 2, while (2,
            // f) gives options 2 and ignores f.
            if (argc > 1)
                options = optionBits(core, args->getUintProperty(1));
        } else {
            options = optionBits(core, first);
        }
    }
    ClassClosure* arrayClass = caller->toplevel()->getBuiltinClass(BuiltinClassId::Array);
    ArrayMaker maker{caller->gc(), arrayClass->ivtable(), arrayClass->prototype()};
    FunctionComparator comparator(function);
    // The comparator is built even around a null function, so it may be passed only when there is
    // one; otherwise its compare would call through null.
    return array_natives::sort(core, maker, o, options, function ? &comparator : nullptr);
}

} // namespace qorex::vector_natives

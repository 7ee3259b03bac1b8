#include "vm/core/arrays/ArrayCallbackNatives.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::array_natives {

namespace {

enum class ThisCheck : bool { None, MethodClosure };

// Calls 'callback' for each index below the receiver's length until
// 'step' (element, result) answers false; false when nothing was called.
template<class Step>
bool forEachElement(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject, ThisCheck check, Step&& step)
{
    if (!callback || !isObjectAtom(receiver))
        return false;
    if (check == ThisCheck::MethodClosure && callback->isMethodClosure() && !isNullAtom(thisObject))
        core->errors().throwErrorV(BuiltinClassId::TypeError, kCallbackThisNotNull);
    OxmObject* object = atomPointer<OxmObject>(receiver);
    uint32_t length = object->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        core->pollInterrupts();
        Atom element = object->getUintProperty(i);
        Atom argv[4] = {thisObject, element, core->uintToAtom(i), receiver};
        if (!step(element, callback->call(3, argv)))
            break;
    }
    return true;
}

} // namespace

bool every(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject)
{
    bool all = true;
    forEachElement(core, receiver, callback, thisObject, ThisCheck::MethodClosure, [&](Atom, Atom result) {
        all = result == kTrueAtom;
        return all;
    });
    return all;
}

bool some(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject)
{
    bool any = false;
    forEachElement(core, receiver, callback, thisObject, ThisCheck::MethodClosure, [&](Atom, Atom result) {
        any = result == kTrueAtom;
        return !any;
    });
    return any;
}

void forEach(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject)
{
    forEachElement(core, receiver, callback, thisObject, ThisCheck::MethodClosure, [](Atom, Atom) { return true; });
}

ArrayObject* filter(OxmCore* core, const ArrayMaker& maker, Atom receiver, FunctionObject* callback, Atom thisObject)
{
    ArrayObject* out = maker.make(0);
    forEachElement(core, receiver, callback, thisObject, ThisCheck::MethodClosure, [out](Atom element, Atom result) {
        if (result == kTrueAtom)
            out->push(&element, 1);
        return true;
    });
    return out;
}

ArrayObject* map(OxmCore* core, const ArrayMaker& maker, Atom receiver, FunctionObject* callback, Atom thisObject)
{
    // Room for every result only when the receiver's elements already take
    // that room: a dense Array (a sparse one's length says nothing).
    OxmObject* source = callback && isObjectAtom(receiver) ? atomPointer<OxmObject>(receiver)->asArrayObject() : nullptr;
    auto* array = static_cast<ArrayObject*>(source);
    ArrayObject* out = maker.make(array && array->isSimpleDense() ? array->getLength() : 0);
    forEachElement(core, receiver, callback, thisObject, ThisCheck::None, [out](Atom, Atom result) {
        out->push(&result, 1);
        return true;
    });
    return out;
}

} // namespace qorex::array_natives

#include "vm/core/errorobjects/ErrorClass.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

ErrorClass* ErrorClass::create(DispatchTable* cvtable, OxmObject* objectPrototype)
{
    GC* gc = KKgc::pageHeaderOf(cvtable)->gc;
    void* memory = OxmObject::allocate(gc, cvtable, sizeof(ErrorClass));
    auto* cls = new (memory) ErrorClass(cvtable, &ErrorObject::createErrorInstance);
    // The prototype instance delegates to Object's prototype.
    cls->setPrototype(objectPrototype);
    OxmObject* prototype = ErrorObject::createErrorInstance(cls);
    cls->setPrototype(prototype);
    cls->ivtable()->setCreateInstance(&ErrorObject::createErrorInstance);
    return cls;
}

String* ErrorClass::getErrorMessage(int32_t id) { return core()->getErrorMessage(id); }

void ErrorClass::throwError(ClassClosure* errorClass, BuiltinClassId classId, int32_t id, String* a1, String* a2,
                            String* a3)
{
    OxmCore* core = errorClass->core();
    String* message = core->errors().formatErrorMessageV(id, a1, a2, a3);
    Atom argv[3] = { errorClass->atom(), message->toAtom(), core->intToAtom(id) };
    Atom error = errorClass->construct(2, argv);
    // An error carries its own trace (none unless traces are wanted).
    auto* object = isObjectAtom(error) ? dynamic_cast<ErrorObject*>(atomPointer<OxmObject>(error)) : nullptr;
    StackTrace* trace = object ? object->stackTrace() : core->newStackTrace();
    Exception* e = Exception::create(KKgc::pageHeaderOf(errorClass)->gc, error, trace);
    e->recordError(KKgc::pageHeaderOf(errorClass)->gc, classId, id, a1, a2, a3);
    core->errors().throwException(e);
}

} // namespace qorex

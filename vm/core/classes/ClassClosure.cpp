/*
 * Builds class objects and keeps three things in step: the counted prototype, the class's own
 * creation procedure in m_createInstanceProc, and the creation field of the instance table, which
 * construct reads. The constructors settle the procedure and leave firstInstanceProc in the table,
 * so the first construct passes through that step. Prototype changes go through setPrototype, and
 * clearing the prototype arms the step again. Conversion, type tests and naming work on the
 * instance type, reached through ivtable(), which may be null.
 */
#include "vm/core/classes/ClassClosure.h"

#include "gc/collector/GC.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using KKgc::GC;

static_assert(sizeof(ClassClosure) == kClassClosureBytes, "a class object is six words");

ClassClosure::ClassClosure(DispatchTable* cvtable)
    : OxmObject(cvtable, nullptr)
{
    DispatchTable* iv = cvtable->ivtable();
    // The field is read before the write below replaces it with firstInstanceProc. Without an
    // instance table, asking for an instance raises a TypeError.
    CreateInstanceProc proposed = iv ? iv->createInstance() : &corruptCreateInstance;
    // A second class object on the same tables finds the first-instance step installed.
    if (proposed == &firstInstanceProc)
        proposed = &defaultCreateInstance;
    m_createInstanceProc = chooseCreateInstanceProc(iv, proposed);
    if (iv)
        iv->setCreateInstance(&firstInstanceProc);
}

ClassClosure::ClassClosure(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : OxmObject(cvtable, nullptr),
      m_createInstanceProc(createInstance)
{
    // The given procedure is stored unchecked; for defaultClassFactory,
    // inheritedCreateInstanceProc has already chosen it.
    if (DispatchTable* iv = cvtable->ivtable())
        iv->setCreateInstance(&firstInstanceProc);
}

ClassClosure::~ClassClosure() { releaseCountedSlot(&m_prototype); }

bool ClassClosure::gcTrace(GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_prototype);
    return false;
}

ClassClosure* ClassClosure::defaultClassFactory(DispatchTable* cvtable, ClassClosure* baseClass, ClassClosure* objectClass)
{
    return newClassObjectOf<ClassClosure>(objectClass, cvtable, inheritedCreateInstanceProc(cvtable, baseClass));
}

ClassClosure* ClassClosure::create(DispatchTable* cvtable, ClassClosure* baseClass, ClassClosure* objectClass)
{
    // A native factory gets only the class table; baseClass and objectClass matter to the default
    // factory alone.
    auto factory = reinterpret_cast<ClassFactory>(cvtable->traits()->createClassClosure());
    return factory ? factory(cvtable) : defaultClassFactory(cvtable, baseClass, objectClass);
}

void ClassClosure::setPrototype(OxmObject* prototype)
{
    // The slot is counted, so it is written through the RC barrier and released in the destructor;
    // a plain store would upset the counts.
    GC::writeBarrierRC(gc(), this, &m_prototype, prototype);
    if (!prototype && ivtable())
        ivtable()->setCreateInstance(&firstInstanceProc);
}

Atom ClassClosure::get_prototype() { return m_prototype ? m_prototype->atom() : kUndefinedAtom; }

void ClassClosure::set_prototype(Atom value)
{
    if (isObjectAtom(value))
        return setPrototype(atomPointer<OxmObject>(value));
    if (isNullOrUndefinedAtom(value))
        return setPrototype(nullptr);
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kPrototypeNotVanilla);
}

void ClassClosure::createVanillaPrototype(ClassClosure* objectClass) { setPrototype(newInstanceObject(objectClass)); }

void ClassClosure::initPrototypeConstructor()
{
    // A string atom is the string's pointer with the kString tag in its low bits.
    Atom name = Atom(core()->strings().constantString(ConstantString::Constructor)) | AtomTag::kString;
    // Needs a prototype in place, since m_prototype is dereferenced directly.
    m_prototype->setAtomProperty(name, atom());
    m_prototype->setAtomPropertyIsEnumerable(name, false);
}

Atom ClassClosure::call(int32_t argc, Atom* argv)
{
    // argc leaves out the receiver, so the one value to convert is argv[1].
    if (argc != 1) {
        OxmCore* c = core();
        c->errors().throwErrorV(BuiltinClassId::ArgumentError, kClassCoercionArgumentCount, c->intToString(argc));
    }
    return coerceAtom(argv[1]);
}

Atom ClassClosure::coerceAtom(Atom value)
{
    return coerceAtomToFit(core(), value, ivtable() ? ivtable()->traits() : nullptr);
}

bool ClassClosure::isType(Atom value) const
{
    return core()->isType(value, ivtable() ? ivtable()->traits() : nullptr);
}

Atom ClassClosure::asType(Atom value) const { return isType(value) ? value : kNullObjectAtom; }

String* ClassClosure::toString()
{
    OxmCore* c = core();
    Traits* itraits = ivtable() ? ivtable()->traits() : nullptr;
    // A class without an instance type or name prints as "[class ]".
    String* name = itraits && itraits->name() ? itraits->name() : c->strings().emptyString();
    return c->strings().concatStrings(c->strings().concatStrings(c->strings().internConstantString("[class "), name), c->strings().internConstantString("]"));
}

void ClassClosure::debugFormat(ValuePrinter& printer) const
{
    if (traits() && traits()->name()) {
        traits()->print(printer);
        return;
    }
    printer.writeCString("CC{}@");
    printer.writeHexAddress(reinterpret_cast<uintptr_t>(this));
}

uint64_t ClassClosure::bytesUsed() const
{
    // The class table is counted with its object: its header plus one pointer per method, so 10
    // methods add 80 bytes where pointers take 8.
    return OxmObject::bytesUsed() + sizeof(DispatchTable) + uint64_t(vtable()->methodCount()) * sizeof(void*);
}

} // namespace qorex

/*
 * Builds a domain's global environment and answers which class, prototype, traits or dispatch
 * table belongs to a value. Creation allocates the object, then initialize stores the bytecode
 * environment and the builtin class table that the later lookups go through. Atom queries share
 * one pattern: an object answers for itself, a primitive is mapped to its builtin class or type,
 * and null or undefined raises a TypeError. The collected members are stored through write
 * barriers and marked in gcTrace, while the two counted class slots are also released in the
 * destructor.
 */
#include "vm/core/toplevel/Toplevel.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using KKgc::GC;

namespace {
} // namespace

Toplevel* Toplevel::create(BytecodeEnv* bytecodeEnv, BuiltinClassSource* source)
{
    GC* gc = KKgc::pageHeaderOf(bytecodeEnv)->gc;
    // The flags match the class: the destructor has counted slots to release, and gcTrace names
    // the pointers to follow.
    auto* toplevel = new (gc->alloc(sizeof(Toplevel), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                          GC::kExactlyTraced)) Toplevel;
    toplevel->initialize(bytecodeEnv, source);
    return toplevel;
}

// Needs an object already placed in collector memory, because gc() reads the page header of
// 'this'. Until m_builtinClasses is stored, getBuiltinClass has no table to ask, and core()
// likewise depends on m_bytecodeEnv.
void Toplevel::initialize(BytecodeEnv* bytecodeEnv, BuiltinClassSource* source)
{
    GC* collector = gc();
    GC::writeBarrier(collector, this, &m_bytecodeEnv, bytecodeEnv);
    BuiltinClassTable* classes = BuiltinClassTable::create(collector, bytecodeEnv->pool(), source);
    GC::writeBarrier(collector, this, &m_builtinClasses, classes);
    makeAliasTables();
}

ClassClosure* Toplevel::fillClassSlot(OxmObject* global, uint32_t index)
{
    return m_builtinClasses->fillClassSlot(global, index);
}

// A new member that points to collected memory must be marked here too. m_xmlSupport is left out
// because it is not collected. Everything is marked in one call, so the cursor goes unused.
bool Toplevel::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_bytecodeEnv);
    gc->markPointer(m_builtinClasses);
    gc->markPointer(m_objectClass);
    gc->markPointer(m_functionClass);
    gc->markPointer(m_aliasesByType);
    gc->markPointer(m_aliases);
    gc->markPointer(m_nativeWrappers);
    return false;
}

OxmCore* Toplevel::core() const { return m_bytecodeEnv->core(); }
GC* Toplevel::gc() const { return KKgc::pageHeaderOf(this)->gc; }

ClassClosure* Toplevel::getBuiltinClass(BuiltinClassId id) { return m_builtinClasses->getClass(id); }

namespace {

// Checks the id against the table's size before asking for the class: with a count of 100, id 99
// is looked up and id 100 gives null. getBuiltinClass itself passes the id on without this check.
ClassClosure* builtinClassIfPresent(Toplevel* toplevel, BuiltinClassTable* classes, BuiltinClassId id)
{
    return uint32_t(id) < classes->count() ? toplevel->getBuiltinClass(id) : nullptr;
}

} // namespace

ClassClosure* Toplevel::workerClass() { return builtinClassIfPresent(this, m_builtinClasses, BuiltinClassId::Worker); }

ClassClosure* Toplevel::workerDomainClass() { return builtinClassIfPresent(this, m_builtinClasses, BuiltinClassId::WorkerDomain); }

ClassClosure* Toplevel::messageChannelClass()
{
    return builtinClassIfPresent(this, m_builtinClasses, BuiltinClassId::MessageChannel);
}

// Class objects are counted.
void Toplevel::setObjectClass(ClassClosure* c) { GC::writeBarrierRC(gc(), this, &m_objectClass, c); }
void Toplevel::setFunctionClass(ClassClosure* c) { GC::writeBarrierRC(gc(), this, &m_functionClass, c); }

// Only these two slots hold counted references; the other members are plain collected pointers and
// need no release.
Toplevel::~Toplevel()
{
    releaseCountedSlot(&m_objectClass);
    releaseCountedSlot(&m_functionClass);
}

namespace {

// The builtin class and type of a primitive value; false for null and undefined.
struct PrimitiveClass {
    BuiltinClassId id;
    BuiltinType type;
};

// Callers deal with objects first, since an object's tag would also end in the default case. When
// the answer is false, 'out' is left unset.
bool primitiveClassOf(Atom value, PrimitiveClass* out)
{
    // Tested before the tag, so a null is refused whatever tag it carries.
    if (isNullAtom(value))
        return false;
    switch (atomTag(value)) {
    case AtomTag::kString: *out = {BuiltinClassId::String, BuiltinType::String}; return true;
    case AtomTag::kNamespace: *out = {BuiltinClassId::Namespace, BuiltinType::Namespace}; return true;
    case AtomTag::kBoolean: *out = {BuiltinClassId::Boolean, BuiltinType::Boolean}; return true;
    // Both number forms share one class, so 5 and 5.5 get the same prototype, traits and table.
    case AtomTag::kInteger:
    case AtomTag::kDouble: *out = {BuiltinClassId::Number, BuiltinType::Number}; return true;
    default: return false;
    }
}

} // namespace

void Toplevel::throwNullOrUndefined(Atom value)
{
    throwTypeError(value == kUndefinedAtom ? kUndefinedTerm : kNullReference);
}

// The integer 5 answers the prototype of the Number class, and an object answers its delegate. The
// lookup may have to make the builtin class, as classes are made on first request.
OxmObject* Toplevel::toPrototype(Atom value)
{
    if (isObjectAtom(value))
        return atomPointer<OxmObject>(value)->delegate();
    PrimitiveClass p;
    // The throw does not return, so 'p' is filled whenever the line after it runs.
    if (!primitiveClassOf(value, &p))
        throwNullOrUndefined(value);
    return getBuiltinClass(p.id)->prototype();
}

// Takes a primitive's traits from the core by type, so unlike toPrototype and vtableOf it does not
// ask for the class object.
Traits* Toplevel::toTraits(Atom value)
{
    if (isObjectAtom(value))
        return atomPointer<OxmObject>(value)->traits();
    PrimitiveClass p;
    if (!primitiveClassOf(value, &p))
        throwNullOrUndefined(value);
    return builtinTraits(core(), p.type);
}

DispatchTable* Toplevel::vtableOf(Atom value)
{
    if (isObjectAtom(value))
        return atomPointer<OxmObject>(value)->vtable();
    PrimitiveClass p;
    if (!primitiveClassOf(value, &p))
        throwNullOrUndefined(value);
    return getBuiltinClass(p.id)->ivtable();
}

Traits* Toplevel::toClassITraits(Atom value)
{
    if (!isObjectAtom(value))
        throwNullOrUndefined(value);
    Traits* type = atomPointer<OxmObject>(value)->traits();
    // Only the traits of a class object lead to instance traits; an ordinary object ends in
    // kNotAClass.
    Traits* itraits = type ? type->instanceTraits() : nullptr;
    if (!itraits)
        throwTypeError(kNotAClass);
    return itraits;
}

Namespace* Toplevel::defaultXmlNamespaceOrThrow()
{
    Namespace* ns = CoreNamespaces::of(core()).defaultXmlNamespace();
    if (!ns)
        throwTypeError(kNoDefaultNamespace);
    return ns;
}

// A count of 0 with null values is a valid call: newArrayOf starts that way and pushes its
// elements afterwards.
OxmObject* Toplevel::newArray(const Atom* values, uint32_t count)
{
    ClassClosure* array = getBuiltinClass(BuiltinClassId::Array);
    return ArrayObject::createFromAtoms(gc(), array->ivtable(), array->prototype(), values, count);
}

DomainEnv* Toplevel::currentDomainEnv() { return m_bytecodeEnv->domainEnv(); }

} // namespace qorex

// Construction, destruction, tracing and the plain operations of script objects.

#include "vm/core/objects/OxmObject.h"

#include "base/FatalStop.h"
#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/sampling/AllocationSampler.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/CountedSlots.h"
#include "vm/core/traits/TraitsLayout.h"

#include <algorithm>
#include <cstring>

namespace qorex {

using KKgc::GC;
namespace layout = traits_layout;

static_assert(sizeof(OxmObject) == layout::kPlainObjectBytes, "a plain object is four words");

void* OxmObject::allocate(GC* gc, const DispatchTable* vtable, size_t nativeBytes)
{
    Traits* t = vtable->traits();
    // The type lays its slots and dynamic table out after its native part:
    // a native part smaller than the C++ object would put them inside it.
    if (t && t->totalSize() > t->nativeSize() && t->nativeSize() < nativeBytes)
        base::fatalStopWithMessage("object larger than its type's native size");
    size_t size = std::max<size_t>(nativeBytes, t ? t->totalSize() : 0);
    return gc->alloc(size, kAllocFlags | KKgc::RCObject::kAllocFlags);
}

OxmObject* OxmObject::create(GC* gc, DispatchTable* vtable, OxmObject* delegate)
{
    return new (allocate(gc, vtable, sizeof(OxmObject))) OxmObject(vtable, delegate);
}

OxmObject::OxmObject(DispatchTable* vtable, OxmObject* delegate)
{
    if (KKgc::AllocationSampler* sampler = gc()->sampler()) [[unlikely]]
        sampler->recordType(this, reinterpret_cast<uintptr_t>(vtable));
    GC::writeBarrier(gc(), this, &m_vtable, vtable);
    setDelegate(delegate);
}

OxmObject::OxmObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity)
    : OxmObject(vtable, delegate)
{
    if (capacity && isDynamic())
        initDynamicTable(capacity);
}

OxmObject::~OxmObject()
{
    // Dying in the same sweep as its table, the type may be finalized already.
    if (!isDyingInSweep(reinterpret_cast<uintptr_t>(m_vtable))) {
        if (Traits* t = m_vtable ? traits() : nullptr)
            t->destroyInstance(this);
    }
    releaseCountedSlot(&m_delegate);
    // Counted objects' memory is reused as it is left: everything after the
    // count word (derived classes' fields included) goes back to zero.
    size_t size = KKgc::pageHeaderOf(this)->itemSize;
    if (size > sizeof(KKgc::RCObject))
        std::memset(reinterpret_cast<char*>(this) + sizeof(KKgc::RCObject), 0, size - sizeof(KKgc::RCObject));
}

GC* OxmObject::gc() const { return KKgc::pageHeaderOf(this)->gc; }
Traits* OxmObject::traits() const { return m_vtable->traits(); }
Toplevel* OxmObject::toplevel() const { return m_vtable->toplevel(); }
OxmCore* OxmObject::core() const { return static_cast<OxmCore*>(gc()->owningCore()); }
bool OxmObject::isDynamic() const { return traits() && traits()->dynamicTableOffset() != 0; }

void OxmObject::setDelegate(OxmObject* delegate)
{
    GC::writeBarrierRC(gc(), this, &m_delegate, delegate);
}

bool OxmObject::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_vtable);
    gc->markPointer(m_delegate);
    Traits* t = m_vtable ? traits() : nullptr;
    if (t && t->isResolved()) {
        forEachCountedSlotWord(this, t, [gc](uintptr_t& word) {
            if ((word & 7) == 0)
                gc->markPointer(reinterpret_cast<void*>(word));
            else
                gc->markAtom(word);
        });
    }
    if (HeapHashtable** slot = dictionaryTableSlot())
        gc->markPointer(*slot);
    else if (AtomHashtable* table = tableIfMade())
        table->gcTrace(gc);
    return false;
}

HeapHashtable** OxmObject::dictionaryTableSlot() const
{
    Traits* t = m_vtable ? traits() : nullptr;
    if (!t || !t->dynamicTableOffset() || !t->isDictionary())
        return nullptr;
    return reinterpret_cast<HeapHashtable**>(reinterpret_cast<uintptr_t>(this) + t->dynamicTableOffset());
}

AtomHashtable* OxmObject::tableIfMade() const
{
    Traits* t = m_vtable ? traits() : nullptr;
    if (!t || !t->dynamicTableOffset())
        return nullptr;
    if (t->isDictionary()) {
        HeapHashtable* heapTable = *dictionaryTableSlot();
        return heapTable ? &heapTable->table() : nullptr;
    }
    return t->inlineDynamicTable(this);
}

uint64_t OxmObject::bytesUsed() const
{
    uint64_t bytes = traits() ? traits()->totalSize() : sizeof(OxmObject);
    if (AtomHashtable* table = tableIfMade())
        bytes += table->bytesUsed();
    return bytes;
}

void OxmObject::visitDynamicProperties(void (*visitor)(AtomHashtable*, void*), void* context)
{
    if (AtomHashtable* table = tableIfMade())
        visitor(table, context);
}

Atom OxmObject::getDescendants(const Multiname&)
{
    OxmCore* c = core();
    c->errors().throwErrorV(BuiltinClassId::TypeError, kDescendantsNotSupported, typeNameOf(this));
}

Atom OxmObject::callProperty(const Multiname& name, int32_t argc, Atom* argv)
{
    Atom f = getMultinameProperty(name);
    if (!isObjectAtom(f))
        core()->errors().throwErrorV(BuiltinClassId::TypeError, kNotAFunction, multinameText(core(), name));
    argv[0] = atom();
    return atomPointer<OxmObject>(f)->call(argc, argv);
}

Atom OxmObject::call(int32_t, Atom*) { throwNotAFunction(core()); }

Atom OxmObject::construct(int32_t, Atom*)
{
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kNotAConstructor);
}

Atom OxmObject::applyTypeArgs(int32_t, Atom*)
{
    core()->errors().throwErrorV(BuiltinClassId::TypeError, kNotParameterized);
}

String* OxmObject::toString()
{
    OxmCore* c = core();
    String* name = traits() ? traits()->name() : nullptr;
    String* s = c->strings().concatStrings(c->strings().internConstantString("[object "), name ? name : c->strings().emptyString());
    return c->strings().concatStrings(s, c->strings().internConstantString("]"));
}

void OxmObject::debugFormat(ValuePrinter& printer) const
{
    if (traits() && traits()->name())
        traits()->print(printer);
    else
        printer.writeCString("{}");
    printer.writeChar('@');
    printer.writeHexAddress(reinterpret_cast<uintptr_t>(this));
}

[[noreturn]] void OxmObject::throwCantInstantiateError()
{
    OxmCore* c = core();
    Traits* t = traits();
    Multiname name(t ? t->ns() : nullptr, t ? t->name() : nullptr);
    c->errors().throwErrorV(BuiltinClassId::ArgumentError, kCantInstantiate, multinameText(c, name));
}

} // namespace qorex

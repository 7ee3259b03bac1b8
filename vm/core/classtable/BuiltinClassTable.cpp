/*
 * Keeps one counted class object per builtin class id and makes the absent ones on demand.
 * getClass falls to makeClass for an empty slot, which asks the source by qualified name and
 * stores the answer through setClass. Since setClass never replaces a filled slot, a class
 * recorded while it is still being made stays the one that is used.
 */
#include "vm/core/classtable/BuiltinClassTable.h"

#include "base/vmpi/VMPILog.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <cstdio>

namespace qorex {

using KKgc::GC;

BuiltinClassTable* BuiltinClassTable::create(GC* gc, PoolObject* builtinPool, BuiltinClassSource* source)
{
    uint32_t count = builtinPool->classCount();
    // The slots follow the object in the same allocation. Zeroing makes them start empty, and
    // kFinalize has the destructor run to release them.
    void* memory = gc->alloc(sizeof(BuiltinClassTable) + count * sizeof(ClassClosure*),
                             GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    auto* table = new (memory) BuiltinClassTable(nullptr, source, count);
    GC::writeBarrier(gc, table, &table->m_pool, builtinPool);
    return table;
}

BuiltinClassTable::~BuiltinClassTable()
{
    for (uint32_t i = 0; i < m_count; ++i)
        releaseCountedSlot(&slots()[i]);
}

bool BuiltinClassTable::gcTrace(GC* gc, size_t)
{
    // m_source is not marked here, so its owner must keep it alive.
    gc->markPointer(m_pool);
    for (uint32_t i = 0; i < m_count; ++i)
        gc->markPointer(slots()[i]);
    return false;
}

void BuiltinClassTable::setClass(BuiltinClassId id, ClassClosure* classObject)
{
    // The unsigned cast turns a negative id into a huge one: -1 becomes 4294967295 and is ignored
    // too.
    if (uint32_t(id) >= m_count)
        return;
    ClassClosure** slot = &slots()[int32_t(id)];
    if (!*slot)
        GC::writeBarrierRC(KKgc::pageHeaderOf(this)->gc, this, slot, classObject);   // class objects are counted
}

void BuiltinClassTable::recordEarly(BuiltinClassId id, ClassClosure* classObject)
{
    // Compares type identity, so a class object of another type passed under this id is not
    // recorded.
    if (uint32_t(id) < m_count && m_pool->getClassTraits(uint32_t(id)) == classObject->traits())
        setClass(id, classObject);
}

ClassClosure* BuiltinClassTable::fillClassSlot(OxmObject* global, uint32_t index)
{
    TraitsBindings* bindings = global->traits()->getTraitsBindings();
    for (uint32_t id = 0; id < m_count; ++id) {
        Traits* instance = m_pool->getClassTraits(id)->instanceTraits();
        // Works backwards from slot to class: looks up each builtin class's name among the
        // global's bindings until one is bound to slot 'index'. Null means that no builtin class
        // lives there.
        Binding b = bindings->findBinding(instance->name(), instance->ns());
        if (isSlotBinding(b) && bindingIndex(b) == index) {
            // May make the class first; the global's slot is written only once the class object
            // exists.
            ClassClosure* made = getClass(BuiltinClassId(id));
            global->setSlotAtom(index, made->atom());
            return made;
        }
    }
    return nullptr;
}

ClassClosure* BuiltinClassTable::makeClass(BuiltinClassId id)
{
    ClassClosure* made = nullptr;
    if (uint32_t(id) < m_count) {
        // Found by the class's own name in the source domain.
        Traits* instance = m_pool->getClassTraits(uint32_t(id))->instanceTraits();
        Multiname name(instance->ns(), instance->name(), true);
        setClass(id, m_source->findClass(name));
        // Reads the slot back instead of using findClass's result, because the slot may have been
        // filled during the call and setClass then kept that earlier object.
        made = slots()[int32_t(id)];
    }
    // A builtin class that cannot be made leaves the VM unusable.
    if (!made) {
        char text[64];
        std::snprintf(text, sizeof text, "builtin class %d could not be made\n", int(id));
        VMPI_debugLog(text);
        KKgc::GCHeap::instance()->abort();
    }
    return made;
}

} // namespace qorex

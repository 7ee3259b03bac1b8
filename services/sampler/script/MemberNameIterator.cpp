#include "services/sampler/script/MemberNameIterator.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/MemberNameIteratorIds.h"
#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/script/ScriptFactories.h"

#include <limits>

namespace qorex {

bool MemberNameIteratorObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_bindings);
    return false;
}

MemberNameIteratorObject* MemberNameIteratorObject::create(Toplevel* toplevel, Traits* traits)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel);
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::MemberNameIterator::id);
    Atom argv[1] = {cls->atom()};
    auto* iterator = static_cast<MemberNameIteratorObject*>(
        atomPointer<OxmObject>(cls->constructWith(&script::createInstance<MemberNameIteratorObject>, 0, argv)));
    iterator->setBindings(traits ? traits->getTraitsBindings() : nullptr);
    return iterator;
}

void MemberNameIteratorObject::setBindings(TraitsBindings* bindings)
{
    KKgc::GC::writeBarrier(gc(), this, &m_bindings, bindings);
    m_position = 0;
}

int32_t MemberNameIteratorObject::nextNameIndex(int32_t index)
{
    while (m_bindings) {
        MultinameTable* table = m_bindings->table();
        const int32_t next = table ? table->next(m_position) : 0;
        if (next > 0) {
            m_position = next;
            return index < std::numeric_limits<int32_t>::max() ? index + 1 : 0;
        }
        setBindings(m_bindings->base());
    }
    return 0;
}

Atom MemberNameIteratorObject::nextValue(int32_t)
{
    MultinameTable* table = m_bindings && m_position > 0 ? m_bindings->table() : nullptr;
    if (!table)
        return kUndefinedAtom;
    auto* qnameClass = static_cast<QNameClass*>(toplevel()->builtinClasses()->getClass(BuiltinClassId::QName));
    return QNameObject::createInNamespace(qnameClass, table->namespaceAt(m_position), table->nameAt(m_position)->toAtom(), false)
        ->atom();
}

Atom MemberNameIteratorObject::nextName(int32_t)
{
    setBindings(nullptr);
    return kUndefinedAtom;
}

} // namespace qorex

// Scope types of catch blocks: one slot named by the catch variable.

#include "vm/core/traits/Traits.h"

#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BlockReader.h"

namespace qorex {

Traits* Traits::createCatch(PoolObject* pool, const uint8_t* entryPosition, String* name, Namespace* ns,
                            PoolChecks checks)
{
    Traits* t = create(pool, nullptr, 0, 0, entryPosition, TraitsKind::Catch);
    t->setNames(ns, name);
    t->setFinal();
    t->resolveSignatures(checks);
    return t;
}

uint32_t Traits::catchTypeIndex() const
{
    if (m_kind != TraitsKind::Catch || !m_definitionPosition)
        return 0;
    // A handler entry: from, to, target, exception type, variable name.
    BlockReader reader(core(), m_definitionPosition, m_pool->blockEnd());
    reader.readU30();
    reader.readU30();
    reader.readU30();
    return reader.readU30();
}

} // namespace qorex

/*
 * Decodes a trait list in one forward pass: the constructor reads the entry count, and each next()
 * consumes one whole entry. Entries carry no length, so even unwanted fields must be read to reach
 * the next one.
 */
#include "vm/core/traits/TraitListReader.h"

#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

TraitListReader::TraitListReader(const Traits* traits)
    : m_pool(traits->pool())
    , m_reader(traits->pool()->core(), traits->traitListPosition(), traits->pool()->blockEnd())
{
    m_count = m_reader.readU30();
}

bool TraitListReader::next(TraitEntry& entry)
{
    if (m_read == m_count)
        return false;
    ++m_read;
    // Clears what an earlier entry of another kind left behind.
    entry = TraitEntry();
    entry.nameIndex = m_reader.readU30();
    uint8_t kindByte = m_reader.readU8();
    entry.kind = TraitKind(kindByte & kTraitKindMask);
    entry.attributes = kindByte & ~kTraitKindMask;
    switch (entry.kind) {
    case TraitKind::Slot:
    case TraitKind::Const:
        entry.slotId = m_reader.readU30();
        entry.typeIndex = m_reader.readU30();
        entry.valueIndex = m_reader.readU30();
        // The kind byte exists only after a nonzero value index; reading it regardless would shift
        // all later fields.
        if (entry.valueIndex)
            entry.valueKind = m_reader.readU8();
        break;
    case TraitKind::Class:
        entry.slotId = m_reader.readU30();
        entry.classIndex = m_reader.readU30();
        break;
    default:
        m_reader.readU30();   // disp id
        entry.method = m_pool->getMethodInfo(m_reader.readU30());
        break;
    }
    if (kindByte & kTraitMetadata) {
        // Saved before the count is read, so a later reader can start at the count.
        entry.metadata = m_reader.position();
        uint32_t n = m_reader.readU30();
        for (uint32_t i = 0; i < n; ++i)
            m_reader.readU30();
    }
    return true;
}

} // namespace qorex

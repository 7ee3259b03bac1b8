/*
 * Stores records in a name hash table as plain integers, so the table class itself has to delete
 * them. Deleting a record does not lower the counts its words hold; releaseAll() must come first
 * for that.
 */
#include "legacy/objects/PropertyRecord.h"

namespace legacy {

PropertyTable::~PropertyTable()
{
    m_table.forEach([](const ScriptString*, uintptr_t value) { delete reinterpret_cast<PropertyRecord*>(value); });
}

PropertyRecord* PropertyTable::find(const ScriptString* name, bool caseSensitive) const
{
    uintptr_t value = 0;
    return m_table.find(name, value, caseSensitive) ? reinterpret_cast<PropertyRecord*>(value) : nullptr;
}

PropertyRecord* PropertyTable::findOrMake(const ScriptString* name, bool caseSensitive)
{
    if (PropertyRecord* record = find(name, caseSensitive))
        return record;
    auto record = std::make_unique<PropertyRecord>();
    // Until the insert succeeds the unique_ptr owns the record, so a refused insert frees it.
    if (!m_table.insert(name, reinterpret_cast<uintptr_t>(record.get()), caseSensitive))
        return nullptr;
    return record.release();
}

void PropertyTable::remove(const ScriptString* name, bool caseSensitive)
{
    PropertyRecord* record = find(name, caseSensitive);
    if (!record || !m_table.remove(name, caseSensitive))
        return;
    if (record->isMarked()) {
        // The name is already out of the table, so findOrMake() can create a fresh record for it
        // while the callback finishes on this one.
        m_retired.emplace_back(record);
        return;
    }
    record->releaseAll();
    delete record;
}

void PropertyTable::releaseAll()
{
    m_table.forEach([](const ScriptString*, uintptr_t value) { reinterpret_cast<PropertyRecord*>(value)->releaseAll(); });
    for (const auto& record : m_retired)
        record->releaseAll();
}

} // namespace legacy

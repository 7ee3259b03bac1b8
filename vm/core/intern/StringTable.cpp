#include "vm/core/intern/StringTable.h"

#include "vm/core/strings/String.h"

namespace qorex {

namespace {

uint32_t spreadOfEntry(const KKgc::RCObject* entry)
{
    return StringTable::spread(String::hashCode(static_cast<const String*>(entry)));
}

} // namespace

StringTable::StringTable() : m_slots(spreadOfEntry) { }

String* StringTable::at(int32_t index) const { return static_cast<String*>(m_slots.at(index)); }

void StringTable::enter(int32_t index, String* s)
{
    s->setInterned();
    m_slots.enter(index, s);
}

} // namespace qorex

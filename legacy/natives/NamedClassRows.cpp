#include "legacy/natives/NamedClassRows.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/ScriptHeap.h"

namespace legacy {

void NamedClassRow::call(NativeCall& call)
{
    if (NativeHandler* handler = call.heap.classHandler(m_className))
        handler->call(call);
}

NamedClassRows::NamedClassRows()
    : m_rows { NamedClassRow(kRows[0].className), NamedClassRow(kRows[1].className), NamedClassRow(kRows[2].className),
        NamedClassRow(kRows[3].className) }
{
}

void NamedClassRows::bindTo(NativeClassTable& table)
{
    for (size_t i = 0; i < kRows.size(); ++i)
        table.bind(kRows[i].classId, m_rows[i]);
}

} // namespace legacy

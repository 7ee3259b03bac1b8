#include "vm/core/errors/ErrorMessageTable.h"

#include <cstddef>

namespace qorex {

const char* findErrorMessage(int32_t id, const ErrorMessageTable& table)
{
    size_t lo = 0;
    size_t hi = table.ids.size();   // search [lo, hi)
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const ErrorIdEntry& entry = table.ids[mid];
        if (entry.id == id) {
            if (entry.messageIndex < 0 || static_cast<size_t>(entry.messageIndex) >= table.messages.size())
                return nullptr;
            return table.messages[static_cast<size_t>(entry.messageIndex)];
        }
        if (entry.id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

const char* findErrorMessage(int32_t id, ErrorMessageTables tables)
{
    for (const ErrorMessageTable* table : tables) {
        if (!table)
            continue;
        if (const char* message = findErrorMessage(id, *table))
            return message;
    }
    return nullptr;
}

} // namespace qorex

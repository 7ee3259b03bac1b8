#pragma once
// What the two justifier kinds share when they make their records: a
// record of the kind's own type from the host, its common part copied from
// the kind's table of operations, the host set.

#include "text/engine/layout/justify/LineJustifier.h"

#include <new>

namespace textlayout {

// Null, with kind 1 in *error, when memory runs out.
template<typename Record>
Record* makeJustifierRecord(LayoutHost* host, uint32_t* error, const LineJustifier& operations)
{
    void* block = host->allocate(host, sizeof(Record));
    if (!block) {
        setLayoutError(error, errors::kJustifierNoMemory);
        return nullptr;
    }
    auto* record = new (block) Record{};
    static_cast<LineJustifier&>(*record) = operations;
    record->host = host;
    return record;
}

} // namespace textlayout

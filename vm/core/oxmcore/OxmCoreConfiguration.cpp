// Verbose words.

#include "vm/core/oxmcore/OxmCore.h"

#include "gc/heap/GCHeap.h"
#include "vm/core/oxmcore/VerboseFlags.h"

namespace qorex {

// Parses verbose words into flags that replace the core's previous set; text without the
// memory-statistics word leaves the shared heap's setting as it was.
uint32_t OxmCore::parseVerboseFlags(std::string_view text, std::string* unmatched)
{
    VerboseWords words = parseVerboseWords(text);
    if (words.memStats)
        KKgc::GCHeap::instance()->config().memStats = true;
    if (unmatched)
        *unmatched = words.unmatched;
    m_verboseFlags = words.flags;
    return words.flags;
}

} // namespace qorex
